# What `cmake --install` puts where, and the .deb CPack makes from the same
# rules (`cpack -G DEB` in the build directory). Two components: the program
# (ZEZERAD, the sample generator, the manual page, the docs) and the door kit
# (the library, its headers, the CMake package and the pkg-config file).

install(TARGETS ZEZERAD RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The sample generator under a name that says whose it is and what it makes.
install(PROGRAMS $<TARGET_FILE:make_sample_kesh> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME zezerad-sample-kesh COMPONENT program)
install(PROGRAMS $<TARGET_FILE:show_player> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME zezerad-show-player COMPONENT program)
# The manual page carries the project's version.
configure_file(${PROJECT_SOURCE_DIR}/docs/ZEZERAD.1.in ${PROJECT_BINARY_DIR}/doc/ZEZERAD.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/ZEZERAD.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program
        FILES_MATCHING PATTERN "*.md")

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

# The Debian packages: zezerad (the program) and zezerad-doorkit-dev (the kit).
set(CPACK_PACKAGE_NAME zezerad)
set(CPACK_PACKAGE_VENDOR "ZEZERAD")
set(CPACK_PACKAGE_CONTACT "ZEZERAD maintainers <zezerad@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program kit)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zezerad)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "Rahkar's pet shop, a module for the KESH door game\n ZEZERAD runs for one caller on one node, started by KESH, on a serial\n device, on the board's standard input and output or on a DOOR32 socket.")
set(CPACK_DEBIAN_KIT_PACKAGE_NAME zezerad-doorkit-dev)
set(CPACK_DEBIAN_KIT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_KIT_PACKAGE_DEPENDS "libncurses-dev, pkg-config")
set(CPACK_DEBIAN_KIT_DESCRIPTION
    "ZEZERAD's door kit, for writing Linux doors\n The door layers of ZEZERAD as a static library with its headers, a CMake\n package (find_package(ZezeradDoorKit)) and a pkg-config file.")
include(CPack)

# The kit's header lists, for the check that the shop uses only public ones.
get_property(ZZ_KIT_PUBLIC_HEADERS GLOBAL PROPERTY ZZ_KIT_PUBLIC_HEADERS)
get_property(ZZ_KIT_PRIVATE_HEADERS GLOBAL PROPERTY ZZ_KIT_PRIVATE_HEADERS)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/kit/headers.cmake
     CONTENT "set(ZZ_KIT_PUBLIC_HEADERS \"${ZZ_KIT_PUBLIC_HEADERS}\")\nset(ZZ_KIT_PRIVATE_HEADERS \"${ZZ_KIT_PRIVATE_HEADERS}\")\n")
file(WRITE ${PROJECT_BINARY_DIR}/kit/version "${PROJECT_VERSION}")
