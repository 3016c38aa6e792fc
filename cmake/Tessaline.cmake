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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tessaline_test_folder(FOLDER LIBS...): every *_test.cpp of FOLDER becomes one
# GoogleTest binary FOLDER_tests (with a main that starts an offscreen
# QApplication), and every *_qtest.cpp a Qt Test binary of its own.
function(tessaline_test_folder folder)
  file(GLOB _gtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
  if(_gtests)
    add_executable(${folder}_tests ${_gtests})
    target_link_libraries(${folder}_tests PRIVATE tessaline_testsupport ${ARGN}
                          GTest::gtest GTest::gmock)
    gtest_discover_tests(${folder}_tests DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         DISCOVERY_TIMEOUT 60)
  endif()
  file(GLOB _qtests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_qtest.cpp")
  foreach(_q ${_qtests})
    get_filename_component(_n ${_q} NAME_WE)
    add_executable(${_n} ${_q})
    target_link_libraries(${_n} PRIVATE tessaline_testsupport_qt ${ARGN} Qt6::Test)
    add_test(NAME ${_n} COMMAND ${_n} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${_n} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
