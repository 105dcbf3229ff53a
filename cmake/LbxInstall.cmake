# Installation and the Debian package.
#
#   <prefix>/bin/lbx                      the command line
#   <prefix>/lib/lbx/lbxsfx, lbxsfx.exe   the stubs: this build's own and the
#                                         other system's (LBX_WINDOWS_STUB or
#                                         LBX_LINUX_STUB, when it has been built)
#   <prefix>/share/lbx/lbx-english.ini    the language table, to start one's own from
#   <prefix>/share/man/man1/lbx.1         the manual page
#
# lbx finds the stubs by its own place (bin/../lib/lbx), so an installed tree
# works wherever it is unpacked. cpack -G DEB in the native build makes the
# Debian package of the same files.
include(GNUInstallDirs)

set(LBX_INSTALL_STUB_DIR lib/lbx)
set(LBX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/lbx)

if(TARGET lbx)
  install(TARGETS lbx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET lbxsfx)
  install(TARGETS lbxsfx RUNTIME DESTINATION ${LBX_INSTALL_STUB_DIR})
endif()
# The other system's stub comes from its own build; configure tells when it
# is missing, and the installation then goes without it.
if(WIN32)
  set(LBX_OTHER_STUB ${LBX_LINUX_STUB})
else()
  set(LBX_OTHER_STUB ${LBX_WINDOWS_STUB})
endif()
if(TARGET lbx AND NOT LBX_SANITIZE)
  if(NOT EXISTS ${LBX_OTHER_STUB})
    message(STATUS "No ${LBX_OTHER_STUB} yet: an installation made before it is built goes without it")
  endif()
  install(PROGRAMS ${LBX_OTHER_STUB} DESTINATION ${LBX_INSTALL_STUB_DIR} OPTIONAL)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/lbx-english.ini DESTINATION ${LBX_INSTALL_DATA_DIR})

set(LBX_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/docs/lbx.1 ${PROJECT_BINARY_DIR}/lbx.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lbx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME lbx)
set(CPACK_PACKAGE_VENDOR "the lbx developers")
set(CPACK_PACKAGE_CONTACT "the lbx developers <lbx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LBX archiver and self-extracting package builder")
set(CPACK_PACKAGE_DESCRIPTION "lbx creates, lists, tests and extracts LBX archives and builds\n\
self-extracting packages for Windows and Linux from files and folders.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C++ run-time is linked into lbx; the C library is what dpkg-shlibdeps finds.
find_program(LBX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LBX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
endif()
set(CPACK_GENERATOR DEB)
# Only the Linux build's files make a Debian package.
if(NOT WIN32)
  include(CPack)
endif()
