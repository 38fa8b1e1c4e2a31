# The browser link's command handling, the browser look-up and the launcher, and
# the information window.
add_executable(core_cmdline_tests core_cmdline.cpp)
target_include_directories(core_cmdline_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(core_cmdline_tests PRIVATE core GTest::gtest_main)
gtest_discover_tests(core_cmdline_tests TEST_PREFIX "core." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

add_executable(platform_browser_tests platform_browser.cpp)
target_include_directories(platform_browser_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platform_browser_tests PRIVATE platform GTest::gtest_main)
gtest_discover_tests(platform_browser_tests TEST_PREFIX "platform." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# Window tests: offscreen, settings in a temporary folder made by each test.
foreach(name ui_info_window ui_info_presentation)
    add_executable(${name}_tests ${name}.cpp ui_info_fakes.h)
    target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ui Qt6::Test)
    # No .ui forms here; "ui_*.h" names are ours, not uic's.
    set_target_properties(${name}_tests PROPERTIES AUTOUIC OFF)
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
