# Core logic against the fake directory tree and clock; no window toolkit, no disk.
add_executable(core_tests
    core_real48.cpp
    core_measure.cpp
    core_curve.cpp
    core_results.cpp
    core_search.cpp
    core_languages.cpp
    core_profile.cpp
    core_visibletext.cpp
    core_drivescan.cpp
    core_stored.cpp
    core_filetest.cpp
    core_surfacescan.cpp
)
target_include_directories(core_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(core_tests PRIVATE core version GTest::gtest_main)
gtest_discover_tests(core_tests TEST_PREFIX "core." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The browser link's command line.
add_executable(core_cmdline_tests core_cmdline.cpp)
target_include_directories(core_cmdline_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(core_cmdline_tests PRIVATE core GTest::gtest_main)
gtest_discover_tests(core_cmdline_tests TEST_PREFIX "core." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
