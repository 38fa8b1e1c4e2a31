# The Debian package: cpack -G DEB in the build folder. Its library dependencies are
# computed from the programs (dpkg-shlibdeps); the Qt platform plugins are named by
# hand, since no library pulls them in and the window cannot open without them.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kalderyn")
set(CPACK_PACKAGE_VENDOR "MORVANTIS")
set(CPACK_PACKAGE_CONTACT "MORVANTIS <kalderyn@kalderyn.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure how fast a drive really reads")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kalderyn tells how fast a CD-ROM drive, a USB stick or a disk really\n"
    "reads. It reads test files from start to end, asks the kernel to forget\n"
    "their cached pages first, and times the reading; the result is shown in\n"
    "Ko/s and as a multiple of the single-speed CD-ROM rate.\n"
    "\n"
    "The package holds the window program (French and English) and\n"
    "kalderyn-cli, the same measurement from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WebSiteAddress}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KALDERYN_BUILD_UI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()

include(CPack)
