# SPDX-License-Identifier: GPL-3.0-or-later
# A library the program loads when it first needs it (files/programmodule.h finds it), so that
# what it links is not loaded before the first paint. Built beside the program in the build
# tree, installed in the helpers' folder. `user` is the library that loads it: it depends on the
# module, and its source `loader` learns the build tree's path as the definition `define`.
#   pruvel_add_module(NAME name SOURCES ... LIBRARIES ... USER lib LOADER source DEFINE macro)
function(pruvel_add_module)
  cmake_parse_arguments(M "" "NAME;USER;LOADER;DEFINE" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${M_NAME} MODULE ${M_SOURCES})
  target_link_libraries(${M_NAME} PRIVATE ${M_LIBRARIES})
  set_target_properties(${M_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  install(TARGETS ${M_NAME} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pruvel)
  set_property(SOURCE ${M_LOADER} APPEND PROPERTY COMPILE_DEFINITIONS
      ${M_DEFINE}="$<TARGET_FILE:${M_NAME}>")
  add_dependencies(${M_USER} ${M_NAME})
endfunction()
