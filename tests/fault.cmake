# Faults served by faultfs, through the core over the real adapters and through the
# built kalderyn-cli.
add_executable(fault_tests fault_fuse.cpp)
target_include_directories(fault_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(fault_tests PRIVATE platform_posix Qt6::Core GTest::gtest)
target_compile_definitions(fault_tests PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>")
add_dependencies(fault_tests kalderyn-cli)
kalderyn_check_json_schema(fault_tests)
kalderyn_use_faultfs(fault_tests)
gtest_discover_tests(fault_tests TEST_PREFIX "fault." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

# Hostile trees and paths given to the built kalderyn-cli.
add_executable(cli_hostile_tests cli_hostile.cpp cli_support.h)
target_include_directories(cli_hostile_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cli_hostile_tests PRIVATE Qt6::Core GTest::gtest)
target_compile_definitions(cli_hostile_tests PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>")
add_dependencies(cli_hostile_tests kalderyn-cli)
kalderyn_check_json_schema(cli_hostile_tests)
gtest_discover_tests(cli_hostile_tests TEST_PREFIX "cli." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
