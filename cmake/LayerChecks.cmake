# Tests that keep the layers of the program (included by the top-level
# CMakeLists.txt once every target exists):
#   layers_sources   no file of the window-free folders includes a Qt Widgets
#                    header or a header of the window layers;
#   layers_binaries  no binary registered by tessaline_widget_free lists the
#                    Qt Widgets library among its shared libraries (ldd);
# and two tests of the checks themselves on small bad examples.

set(_layer_script ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
set(_window_free_folders library dxf preview search)

# The Qt Widgets headers, by the folder that holds them.
get_target_property(_qt_widgets_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(_qt_widgets_dir)
foreach(_d ${_qt_widgets_dirs})
  if(_d MATCHES "/QtWidgets$")
    set(_qt_widgets_dir ${_d})
  endif()
endforeach()
if(NOT _qt_widgets_dir)
  message(FATAL_ERROR "LayerChecks: the include folder of Qt Widgets is unknown")
endif()

# Our own headers of the window layers: app, viewer, cad and the widgets part
# of src/platform.
get_directory_property(_platform_widgets DIRECTORY ${PROJECT_SOURCE_DIR}/src/platform
                       DEFINITION _widgets)
set(_our_window_headers)
foreach(_stem ${_platform_widgets})
  list(APPEND _our_window_headers platform/${_stem}.h)
endforeach()

set(_source_dirs)
foreach(_f ${_window_free_folders})
  list(APPEND _source_dirs ${PROJECT_SOURCE_DIR}/src/${_f})
endforeach()

add_test(NAME layers_sources
         COMMAND ${CMAKE_COMMAND} -DMODE=sources "-DDIRS=${_source_dirs}"
                 -DQT_WIDGETS_DIR=${_qt_widgets_dir} "-DWINDOW_LAYERS=app;viewer;cad"
                 "-DWINDOW_HEADERS=${_our_window_headers}" -P ${_layer_script})

# A bad example for the sources check: each kind of include it must catch.
set(_bad ${CMAKE_CURRENT_BINARY_DIR}/layer-check-examples)
file(WRITE ${_bad}/bad.cpp
     "#include \"dxf/store.h\"\n#include <QMessageBox>\n#  include <QtWidgets/QWidget>\n"
     "#include \"app/kestrelmainform.h\"\n#include \"platform/dialogs.h\"\n#include <QImage>\n")
add_test(NAME layers_sources_selftest
         COMMAND ${CMAKE_COMMAND} -DMODE=sources -DDIRS=${_bad}
                 -DQT_WIDGETS_DIR=${_qt_widgets_dir} "-DWINDOW_LAYERS=app;viewer;cad"
                 "-DWINDOW_HEADERS=${_our_window_headers}" -P ${_layer_script})
set_tests_properties(layers_sources_selftest PROPERTIES PASS_REGULAR_EXPRESSION
  "bad.cpp:2: QMessageBox.*bad.cpp:3: QtWidgets/QWidget.*bad.cpp:4: app/kestrelmainform.h.*bad.cpp:5: platform/dialogs.h.*4 includes")

function(_layers_binaries_test name)
  set(_files)
  foreach(_t ${ARGN})
    if(TARGET ${_t})
      list(APPEND _files $<TARGET_FILE:${_t}>)
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DMODE=binaries "-DFILES=${_files}"
                                -P ${_layer_script})
endfunction()

get_property(_free GLOBAL PROPERTY TESSALINE_WIDGET_FREE_BINARIES)
_layers_binaries_test(layers_binaries ${_free})

# The binaries check on a program that does link Qt Widgets.
if(TARGET Tessaline)
  _layers_binaries_test(layers_binaries_selftest Tessaline)
  set_tests_properties(layers_binaries_selftest PROPERTIES PASS_REGULAR_EXPRESSION
                       "Tessaline links libQt6Widgets")
endif()
