# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.20)
# cmake -DSOURCE_DIR=... -DWORK=<scratch dir> -P check_planted_include.cmake
#
# The layer check on a planted include: a copy of the tree's folders passes
# it; with doorconfig/ including door/session.h it fails and names the file
# and the header.
set(check ${SOURCE_DIR}/cmake/check_include_circles.cmake)
file(REMOVE_RECURSE ${WORK})
foreach(folder platform serial doorconfig door hostfiles shop tools)
  file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${WORK} FILES_MATCHING PATTERN "*.h" PATTERN "*.cc")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -P ${check} RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the copy of the tree does not pass the check:\n${out}")
endif()
file(APPEND ${WORK}/doorconfig/control_file.cc "#include \"doorkit/door/session.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -P ${check} RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "doorconfig/ including door/session.h passed the check")
endif()
if(NOT out MATCHES "doorconfig/control_file.cc: doorkit/door/session.h")
  message(FATAL_ERROR "the check failed without naming the planted include:\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "the planted include from doorconfig/ to door/session.h fails the check")
