# The Debian packages, one per component: cpack -G DEB in the build folder.
#   kalderyn-cli  the terminal program, its manual page and completions (component cli)
#   kalderyn      the window program, its desktop entry, icons, metainfo and manual page
#                 (component window)
# Each package's library dependencies are computed from its own programs
# (dpkg-shlibdeps); the Qt platform plugins are named by hand, since no library pulls
# them in and the window cannot open without them.

# /usr/share/doc/<package>: the licence in Debian's machine-readable copyright format,
# written from the licence texts the information window shows, and the changelog.
set(doc_dir ${PROJECT_BINARY_DIR}/doc)
set(licence_texts ${PROJECT_SOURCE_DIR}/resources/texts/licence_en.txt ${PROJECT_SOURCE_DIR}/resources/texts/licence_fr.txt)
set(changelog ${PROJECT_SOURCE_DIR}/resources/debian/changelog)

# The newest changelog entry is the version being built.
file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^kalderyn \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "resources/debian/changelog: the newest entry is not for version ${PROJECT_VERSION}: "
                        "'${changelog_head}'")
endif()

# Only the Debian packages hold these (KALDERYN_DEBIAN_PACKAGING); from here on the
# rest is CPack's, which only the package preset uses.
if(NOT KALDERYN_DEBIAN_PACKAGING)
    return()
endif()

add_custom_command(OUTPUT ${doc_dir}/copyright ${doc_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DENGLISH=${PROJECT_SOURCE_DIR}/resources/texts/licence_en.txt
            -DFRENCH=${PROJECT_SOURCE_DIR}/resources/texts/licence_fr.txt -DOUTPUT=${doc_dir}/copyright
            -P ${PROJECT_SOURCE_DIR}/cmake/copyright.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${doc_dir}/changelog
    COMMAND gzip -9n -f ${doc_dir}/changelog
    DEPENDS ${licence_texts} ${changelog} ${PROJECT_SOURCE_DIR}/cmake/copyright.cmake
    COMMENT "Writing the packages' copyright and changelog"
    VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${doc_dir}/copyright ${doc_dir}/changelog.gz)

set(package_components cli)
set(package_cli kalderyn-cli)
if(KALDERYN_BUILD_UI)
    list(APPEND package_components window)
    set(package_window kalderyn)
endif()
foreach(component IN LISTS package_components)
    install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package_${component}} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kalderyn")
set(CPACK_PACKAGE_VENDOR "MORVANTIS")
set(CPACK_PACKAGE_CONTACT "MORVANTIS <kalderyn@kalderyn.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_COMPONENTS_ALL ${package_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Directories 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Stripped as Debian strips: symbols, and the sections a program never needs.
# Then every staged file takes the time of the newest changelog entry.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip.cmake ${PROJECT_SOURCE_DIR}/cmake/clamptimes.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE "kalderyn")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kalderyn.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME "kalderyn-cli")
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "measure how fast a drive really reads, from a terminal\n"
    "kalderyn-cli tells how fast a CD-ROM drive, a USB stick or a disk really\n"
    "reads. It reads test files from start to end, asks the kernel to forget\n"
    "their cached pages first, and times the reading; the result is shown in\n"
    "Ko/s and as a multiple of the single-speed CD-ROM rate, as text or as\n"
    "one JSON document.\n"
    "\n"
    "It also tests the drive itself: a surface scan gives the speed from the\n"
    "start of the medium to its end (CAV, CLV or zoned) and the spin-up, and\n"
    "an access test the seek times. The read curve of every test can be\n"
    "written as SVG or CSV, and finished tests are kept in a history that can\n"
    "be listed, compared and exported.\n"
    "\n"
    "This package holds the terminal program alone; it needs no window\n"
    "toolkit. The window program is in the package kalderyn.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "kalderyn")
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "measure how fast a drive really reads\n"
    "Kalderyn tells how fast a CD-ROM drive, a USB stick or a disk really\n"
    "reads. It reads test files from start to end, asks the kernel to forget\n"
    "their cached pages first, and times the reading; the result is shown in\n"
    "Ko/s and as a multiple of the single-speed CD-ROM rate.\n"
    "\n"
    "It also tests the drive itself (a surface scan from the start of the\n"
    "medium to its end, the spin-up and the access time), draws the read\n"
    "curve of every test, and keeps finished tests in a history where they\n"
    "can be compared.\n"
    "\n"
    "This package holds the window program, in French and English. The same\n"
    "measurement from a terminal is in the package kalderyn-cli.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own texts (context menus, standard buttons) in French; the window on a Wayland
# desktop without going through XWayland.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "kalderyn-cli")

include(CPack)
