# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.20)
# cmake -DSOURCE_DIR=... -DHEADERS=<kit/headers.cmake> -DGENERATOR=<make_reference> -DOUT=<dir>
#       -P check_reference.cmake
#
# Fails when docs/reference differs from what the kit's public headers give
# now (or a public function has no comment): the committed reference is the
# one door authors read, so it must say what the headers say.
include(${HEADERS})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} ${SOURCE_DIR} ${ZZ_KIT_PUBLIC_HEADERS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_reference failed (above): every public function of the kit needs a comment")
endif()
file(GLOB written RELATIVE ${OUT} ${OUT}/*.md)
file(GLOB committed RELATIVE ${SOURCE_DIR}/docs/reference ${SOURCE_DIR}/docs/reference/*.md)
set(differ "")
foreach(name IN LISTS written committed)
  if(NOT EXISTS ${OUT}/${name} OR NOT EXISTS ${SOURCE_DIR}/docs/reference/${name})
    list(APPEND differ ${name})
    continue()
  endif()
  file(READ ${OUT}/${name} now)
  file(READ ${SOURCE_DIR}/docs/reference/${name} then)
  if(NOT now STREQUAL then)
    list(APPEND differ ${name})
  endif()
endforeach()
list(REMOVE_DUPLICATES differ)
if(differ)
  message(FATAL_ERROR "docs/reference differs from the kit's headers in: ${differ}\n"
                      "Write it anew with `cmake --build <build> --target reference` and commit it.")
endif()
list(LENGTH written files)
message(STATUS "docs/reference: ${files} files, as the headers give them")
