# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.20)
# cmake -DSOURCE_DIR=... -DHEADERS=<kit/headers.cmake> -P check_kit_headers.cmake
#
# Fails when code outside the door kit (shop/, hostfiles/, tools/ but the
# kit's local board, examples/) includes a header the kit keeps to itself, or
# when an installed kit header includes one: what the shop builds on is what
# another door gets installed.
include(${HEADERS})
set(failures "")
set(pattern "#include [\"<]doorkit/((platform|serial|door|doorconfig)/[^\">]+)[\">]")

function(zz_check_file file allowed_what)
  file(STRINGS ${file} lines REGEX "${pattern}")
  foreach(line ${lines})
    string(REGEX MATCH "${pattern}" found "${line}")
    set(header ${CMAKE_MATCH_1})
    if(NOT header IN_LIST ZZ_KIT_PUBLIC_HEADERS)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      set(failures "${failures}\n  ${name}: ${header} (${allowed_what})" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

foreach(folder shop hostfiles tools examples)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.h)
  # The local board is the kit's own tool, installed with it: like the kit,
  # it may use the kit's internals (its telnet).
  list(FILTER sources EXCLUDE REGEX "/tools/local_board/")
  foreach(file ${sources})
    zz_check_file(${file} "not a public header of the kit")
  endforeach()
endforeach()
foreach(header ${ZZ_KIT_PUBLIC_HEADERS})
  zz_check_file(${SOURCE_DIR}/${header} "an installed header includes a private one")
endforeach()

if(failures)
  message(FATAL_ERROR "kit headers:${failures}")
endif()
list(LENGTH ZZ_KIT_PUBLIC_HEADERS public)
list(LENGTH ZZ_KIT_PRIVATE_HEADERS private)
message(STATUS "kit headers: ${public} public, ${private} private; the shop and the example use only public ones")
