# SPDX-License-Identifier: MIT
# CPack post-build script: each -dbgsym package CPack makes is brought to the
# form Debian's own have. Its md5sums name the files by their place in the
# package (CPack writes the staging directory's absolute paths, which no
# check of an installed package can find), the split symbols are plain data
# (0644), and its documentation directory is a link to the main package's,
# which it depends on, so the licence and the changelog stand for both.
find_program(ZZ_DPKG_DEB dpkg-deb REQUIRED)
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  get_filename_component(work ${package} DIRECTORY)
  set(work ${work}/dbgsym-repair)
  file(REMOVE_RECURSE ${work})
  execute_process(COMMAND ${ZZ_DPKG_DEB} -R ${package} ${work} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${package} failed")
  endif()
  execute_process(COMMAND ${ZZ_DPKG_DEB} -f ${package} Package OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "-dbgsym$" "" main ${name})

  file(GLOB_RECURSE files RELATIVE ${work} ${work}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(file ${files})
    file(CHMOD ${work}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${work}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${work}/DEBIAN/md5sums "${sums}")
  file(MAKE_DIRECTORY ${work}/usr/share/doc)
  file(CREATE_LINK ${main} ${work}/usr/share/doc/${name} SYMBOLIC)

  execute_process(COMMAND ${ZZ_DPKG_DEB} --root-owner-group -Zxz -b ${work} ${package}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -b ${package} failed")
  endif()
  file(REMOVE_RECURSE ${work})
endforeach()
