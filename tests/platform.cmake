# tests of platform: the adapters on real files, folders and system services

# Reads or lists one path and prints the outcome; run as an unprivileged user by the
# permission test, since root reads whatever the permission bits say.
add_executable(platform_openprobe platform_openprobe.cpp)
target_link_libraries(platform_openprobe PRIVATE platform_posix)

# The locales the decimal-separator test reads, built once per build folder since a build
# machine often has none but C installed. localedef's warnings are no failure; a locale
# it could not build is reported by the test.
set(test_locales ${CMAKE_CURRENT_BINARY_DIR}/locales)
set(test_locale_stamps)
# fr_FR.ISO-8859-1: a locale whose character set is not UTF-8, for kalderyn-cli's text.
foreach(locale fr_FR.UTF-8 ps_AF.UTF-8 fr_FR.ISO-8859-1)
    string(REGEX REPLACE "\\..*" "" source ${locale})
    string(REGEX REPLACE "^[^.]*\\." "" charset ${locale})
    add_custom_command(OUTPUT ${test_locales}/${locale}.stamp
        COMMAND ${CMAKE_COMMAND} -E make_directory ${test_locales}
        COMMAND sh -c "localedef -i ${source} -f ${charset} '${test_locales}/${locale}' >/dev/null 2>&1 || true"
        COMMAND ${CMAKE_COMMAND} -E touch ${test_locales}/${locale}.stamp
        COMMENT "Building the ${locale} locale for the tests"
        VERBATIM)
    list(APPEND test_locale_stamps ${test_locales}/${locale}.stamp)
endforeach()
add_custom_target(test_locales DEPENDS ${test_locale_stamps})

add_executable(platform_tests platform_realfiles.cpp platform_system.cpp platform_blockdevice.cpp platform_drive.cpp platform_support.h)
target_include_directories(platform_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_tests PRIVATE platform GTest::gtest_main)
target_compile_definitions(platform_tests PRIVATE KALDERYN_OPENPROBE="$<TARGET_FILE:platform_openprobe>"
    KALDERYN_TEST_LOCALES="${test_locales}")
add_dependencies(platform_tests platform_openprobe test_locales)
gtest_discover_tests(platform_tests TEST_PREFIX "platform." PROPERTIES TIMEOUT 60)

# The browser look-up and launch. GIO reads the XDG folders once per process, so the
# tests run the probe once for each desktop set-up.
add_executable(platform_browser_probe platform_browser_probe.cpp)
target_link_libraries(platform_browser_probe PRIVATE platform)

add_executable(platform_browser_tests platform_browser.cpp)
target_include_directories(platform_browser_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_browser_tests PRIVATE platform GTest::gtest_main)
target_compile_definitions(platform_browser_tests PRIVATE KALDERYN_BROWSER_PROBE="$<TARGET_FILE:platform_browser_probe>")
add_dependencies(platform_browser_tests platform_browser_probe)
gtest_discover_tests(platform_browser_tests TEST_PREFIX "platform." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The settings file; the SettingsAsUser cases, and the SettingsFiles ones a second
# time, run as an unprivileged user, since root reads and writes whatever the
# permission bits say. Its faults come from faultfs and a tiny tmpfs.
add_executable(platform_settings_tests platform_settings.cpp platform_support.h fuse_support.h)
target_include_directories(platform_settings_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_settings_tests PRIVATE platform_posix GTest::gtest_main)
kalderyn_use_faultfs(platform_settings_tests)
add_test(NAME platform.settings COMMAND platform_settings_tests --gtest_filter=-SettingsAsUser.*)
add_test(NAME platform.settings_as_user
    COMMAND sh -c "if [ \"$(id -u)\" -eq 0 ]; then exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; else exec \"$@\"; fi"
            sh $<TARGET_FILE:platform_settings_tests> --gtest_filter=SettingsAsUser.*:SettingsFiles.*)
set_tests_properties(platform.settings platform.settings_as_user PROPERTIES TIMEOUT 60)

# The reader and the runs over faultfs, a FUSE file system that misbehaves on purpose.
add_executable(platform_fault_tests platform_faults.cpp fuse_support.h)
target_include_directories(platform_fault_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_fault_tests PRIVATE platform_posix GTest::gtest_main)
kalderyn_use_faultfs(platform_fault_tests)
gtest_discover_tests(platform_fault_tests TEST_PREFIX "platform." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The results store on real files, as root and as a user's: links, owners, damaged
# files, a full and a read-only tmpfs, writers killed and writers at once.
find_package(SQLite3 REQUIRED)
add_executable(platform_store_tests platform_store.cpp platform_support.h)
target_include_directories(platform_store_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_store_tests PRIVATE platform_store SQLite::SQLite3 GTest::gtest_main)
gtest_discover_tests(platform_store_tests TEST_PREFIX "platform." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120
                     FIXTURES_REQUIRED user_store)
