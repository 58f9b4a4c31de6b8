# SPDX-License-Identifier: MIT
# CPack pre-build script: the static libraries of a package lose their
# debugging information (their symbols stay, so doors still link them). A
# build's own `cmake --install` keeps what its build type gave them.
find_program(ZZ_STRIP NAMES strip REQUIRED)
file(GLOB_RECURSE archives ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a)
foreach(archive ${archives})
  execute_process(COMMAND ${ZZ_STRIP} --strip-debug --remove-section=.comment --enable-deterministic-archives ${archive}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip --strip-debug ${archive} failed")
  endif()
endforeach()
