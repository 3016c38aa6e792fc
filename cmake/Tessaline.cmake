# tessaline_warnings(TARGET): our warning flags on one target of ours (once),
# as errors when TESSALINE_WERROR is on. Every target of the project gets them
# (tessaline_warnings_below at the end of the top-level CMakeLists.txt).
function(tessaline_warnings target)
  get_target_property(_type ${target} TYPE)
  get_target_property(_done ${target} TESSALINE_WARNINGS)
  if(_done OR _type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
    return()
  endif()
  get_target_property(_imported ${target} IMPORTED)
  if(_imported)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TESSALINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  set_target_properties(${target} PROPERTIES TESSALINE_WARNINGS ON)
endfunction()

# tessaline_warnings_below(DIR): tessaline_warnings on every target made in
# DIR and the folders below it.
function(tessaline_warnings_below dir)
  get_directory_property(_targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    tessaline_warnings(${_t})
  endforeach()
  get_directory_property(_subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(_d ${_subdirs})
    tessaline_warnings_below(${_d})
  endforeach()
endfunction()

# tessaline_library(NAME DEPS...): a static library of every source file in the
# calling folder except main.cpp (an interface library while the folder has none).
function(tessaline_library name)
  file(GLOB _all CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(REMOVE_ITEM _all "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
  set(_src ${_all})
  list(FILTER _src INCLUDE REGEX "\\.cpp$")
  if(_src)
    add_library(${name} STATIC ${_all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
    tessaline_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tessaline_test_folder(FOLDER [APPLICATION Core|Gui|Widgets] LIBS...
#                       [QTEST_LIBS LIBS...])
# Every *_test.cpp of FOLDER becomes one GoogleTest binary FOLDER_tests, whose
# main starts an offscreen application of the given kind: Gui (the default: it
# may draw text, it links no Qt Widgets), Core (nothing draws), or Widgets (it
# makes windows). Its tests carry the label FOLDER_tests. Every *_qtest.cpp
# becomes a Qt Test binary of its own, a window test: it links the widgets
# test support, LIBS and QTEST_LIBS.
function(tessaline_test_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "APPLICATION" "QTEST_LIBS")
  set(_libs ${_arg_UNPARSED_ARGUMENTS})
  if(NOT _arg_APPLICATION)
    set(_arg_APPLICATION Gui)
  endif()
  string(TOLOWER ${_arg_APPLICATION} _kind)
  if(NOT TARGET tessaline_gtest_main_${_kind})
    message(FATAL_ERROR "tessaline_test_folder(${folder}): APPLICATION is Core, Gui or Widgets")
  endif()
  file(GLOB _gtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  if(_gtests)
    add_executable(${folder}_tests ${_gtests})
    if(_kind STREQUAL "widgets")
      set(_support tessaline_testsupport_widgets)
    else()
      set(_support tessaline_testsupport_core)
    endif()
    target_link_libraries(${folder}_tests PRIVATE tessaline_gtest_main_${_kind} ${_support}
                          ${_libs} GTest::gtest GTest::gmock)
    tessaline_warnings(${folder}_tests)
    gtest_discover_tests(${folder}_tests DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                    LABELS "${folder}_tests"
                         DISCOVERY_TIMEOUT 60)
    if(NOT _kind STREQUAL "widgets")
      tessaline_widget_free(${folder}_tests)
    endif()
  endif()
  file(GLOB _qtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_qtest.cpp")
  foreach(_q ${_qtests})
    get_filename_component(_n ${_q} NAME_WE)
    add_executable(${_n} ${_q})
    target_link_libraries(${_n} PRIVATE tessaline_testsupport_widgets ${_libs} ${_arg_QTEST_LIBS}
                          Qt6::Test)
    tessaline_warnings(${_n})
    add_test(NAME ${_n} COMMAND ${_n} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${_n} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         LABELS "${folder}_qtests")
  endforeach()
endfunction()

# tessaline_widget_free(TARGETS...): binaries that must link no Qt Widgets,
# checked by the layers_binaries test (cmake/LayerChecks.cmake).
function(tessaline_widget_free)
  set_property(GLOBAL APPEND PROPERTY TESSALINE_WIDGET_FREE_BINARIES ${ARGN})
endfunction()
