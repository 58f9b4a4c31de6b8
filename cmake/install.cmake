# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the .deb CPack makes from the same
# rules (`cpack -G DEB` in the build directory). Two components: the program
# (ZEZERAD, the sample generator, their manual pages, the docs) and the door
# kit (the library, its headers, the CMake package, the pkg-config file, the
# local board, the guide, the reference and the example). Each component's
# documentation directory holds the licence as Debian's copyright file and
# the changelog.

install(TARGETS ZEZERAD RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The sample generator under a name that says whose it is and what it makes.
install(PROGRAMS $<TARGET_FILE:make_sample_kesh> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME zezerad-sample-kesh COMPONENT program)
install(PROGRAMS $<TARGET_FILE:show_player> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME zezerad-show-player COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program
        FILES_MATCHING PATTERN "*.md" PATTERN "door-kit.md" EXCLUDE PATTERN "reference" EXCLUDE)

# The kit's documentation lies in the -dev package's own directory.
set(ZZ_KIT_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zezerad-doorkit-dev)
install(FILES ${PROJECT_SOURCE_DIR}/docs/door-kit.md DESTINATION ${ZZ_KIT_DOCDIR} COMPONENT kit)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/reference/ DESTINATION ${ZZ_KIT_DOCDIR}/reference COMPONENT kit
        FILES_MATCHING PATTERN "*.md")
install(FILES ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/lantern_door.cc
              ${PROJECT_SOURCE_DIR}/examples/signpost_door.cc ${PROJECT_SOURCE_DIR}/examples/watchtower_door.cc
        DESTINATION ${ZZ_KIT_DOCDIR}/examples COMPONENT kit)

# Manual pages and the changelog go compressed, as Debian wants them (man
# reads them so under any prefix); the pages carry the project's version.
find_program(ZZ_GZIP gzip REQUIRED)
set(zz_compressed "")
function(zz_compress source output)
  add_custom_command(OUTPUT ${output} COMMAND ${ZZ_GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  set(zz_compressed ${zz_compressed} ${output} PARENT_SCOPE)
endfunction()
# zz_man_page(<page name> <section> <component>): docs/<page>.<section>.in.
function(zz_man_page page section component)
  set(plain ${PROJECT_BINARY_DIR}/doc/${page}.${section})
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.${section}.in ${plain} @ONLY)
  zz_compress(${plain} ${plain}.gz)
  set(zz_compressed ${zz_compressed} PARENT_SCOPE)
  install(FILES ${plain}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
zz_man_page(ZEZERAD 1 program)
zz_man_page(zezerad-sample-kesh 1 program)
zz_man_page(zezerad-show-player 1 program)
zz_man_page(zezerad-local-board 1 kit)

# The changelog (Debian's format, since the packages are made from this
# tree) names the project's version at its top: the two cannot drift apart.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog zz_changelog_top LIMIT_COUNT 1)
if(NOT zz_changelog_top MATCHES "^zezerad \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${zz_changelog_top}\", "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()
zz_compress(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_target(zz_compressed_docs ALL DEPENDS ${zz_compressed})
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${ZZ_KIT_DOCDIR} COMPONENT kit)

# The door kit.
include(CMakePackageConfigHelpers)
set(ZZ_KIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZezeradDoorKit)
install(TARGETS zz_doorkit EXPORT ZezeradDoorKitTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kit)
install(EXPORT ZezeradDoorKitTargets NAMESPACE ZezeradDoorKit:: DESTINATION ${ZZ_KIT_CMAKE_DIR} COMPONENT kit)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZezeradDoorKitConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kit/ZezeradDoorKitConfig.cmake
                              INSTALL_DESTINATION ${ZZ_KIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kit/ZezeradDoorKitConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kit/ZezeradDoorKitConfig.cmake
              ${PROJECT_BINARY_DIR}/kit/ZezeradDoorKitConfigVersion.cmake
        DESTINATION ${ZZ_KIT_CMAKE_DIR} COMPONENT kit)
# The pkg-config file finds its prefix from where it lies, so the tree can be
# installed under any prefix.
file(RELATIVE_PATH ZZ_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZZ_PC_TO_PREFIX "${ZZ_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zezerad-doorkit.pc.in ${PROJECT_BINARY_DIR}/kit/zezerad-doorkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kit/zezerad-doorkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT kit)

# The Debian packages: zezerad (the program) and zezerad-doorkit-dev (the kit),
# each with a -dbgsym package of the debugging symbols split off its
# programs. The static library ships without debugging information (the
# pre-build script), as Debian's -dev packages do.
set(CPACK_PACKAGE_NAME zezerad)
set(CPACK_PACKAGE_VENDOR "ZEZERAD")
set(CPACK_PACKAGE_CONTACT "ZEZERAD maintainers <maintainers@users.noreply.c-seed-9f9bc9d4.example>")
# Each package's description below begins with its own synopsis; a summary
# other than CPack's default would be put in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program kit)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_static_libraries.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/repair_dbgsym_packages.cmake)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zezerad)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION comm)
# The descriptions: the synopsis, then the lines of the long description.
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION [=[Rahkar's pet shop, a module for the KESH door game
The pet shop of the shopkeeper Rahkar, an add-on module for KESH, the
multi-player door game that bulletin board systems run for their callers:
a player buys one of fifteen attack animals, sells the weapon they carry,
or kicks Rahkar and runs. It runs for one caller on one node, started by
KESH, on a serial device, on the board's standard input and output or on
a DOOR32.SYS telnet socket, mirrors the visit on the sysop's terminal with
a status line and function keys, and writes the player's record back
however the visit ends.]=])
set(CPACK_DEBIAN_KIT_PACKAGE_NAME zezerad-doorkit-dev)
set(CPACK_DEBIAN_KIT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_KIT_PACKAGE_DEPENDS "libncurses-dev, pkg-config")
set(CPACK_DEBIAN_KIT_DESCRIPTION [=[door kit for writing BBS door programs on Linux (C++20)
A static library with its headers for writing door programs, the programs
a bulletin board system starts for one caller on one node. A door on the
kit reads the usual drop files (DOOR.SYS, DOOR32.SYS, DORINFO1.DEF,
CHAIN.TXT, PCBOARD.SYS, JUMPER.DAT and others) and a node control file,
talks to the caller on a serial device, on the board's standard input and
output or on an inherited telnet socket, for UTF-8 callers too, mirrors
the session on the sysop's terminal with a status line, function keys and
a chat, keeps the caller's time limit, and restores the sysop's terminal
on every way out.

The package holds the library, a CMake package (ZezeradDoorKit), a
pkg-config file (zezerad-doorkit), the guide for door authors, the
reference of every public function, an example door, and
zezerad-local-board, a telnet board on 127.0.0.1 that runs any door for
callers on this machine.]=])
include(CPack)

# The kit's header lists, for the check that the shop uses only public ones.
get_property(ZZ_KIT_PUBLIC_HEADERS GLOBAL PROPERTY ZZ_KIT_PUBLIC_HEADERS)
get_property(ZZ_KIT_PRIVATE_HEADERS GLOBAL PROPERTY ZZ_KIT_PRIVATE_HEADERS)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/kit/headers.cmake
     CONTENT "set(ZZ_KIT_PUBLIC_HEADERS \"${ZZ_KIT_PUBLIC_HEADERS}\")\nset(ZZ_KIT_PRIVATE_HEADERS \"${ZZ_KIT_PRIVATE_HEADERS}\")\n")
file(WRITE ${PROJECT_BINARY_DIR}/kit/version "${PROJECT_VERSION}")
file(WRITE ${PROJECT_BINARY_DIR}/kit/libdir "${CMAKE_INSTALL_LIBDIR}")
