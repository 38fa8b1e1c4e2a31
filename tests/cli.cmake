# kalderyn-cli: its session against the fakes, and the built program on trees made
# at run time.

# The Python that runs the schema checks: Debian's, for which scripts/deps.sh installs
# python3-jsonschema, whatever other python3 comes first on the PATH.
find_program(KALDERYN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KALDERYN_PYTHON)
    find_program(KALDERYN_PYTHON NAMES python3 REQUIRED)
endif()

# Lets a test target check each JSON document it makes against the project's schema
# (kalderyn::testing::jsonSchemaProblems in cli_support.h).
function(kalderyn_check_json_schema target)
    target_compile_definitions(${target} PRIVATE
        KALDERYN_PYTHON="${KALDERYN_PYTHON}"
        KALDERYN_JSON_SCHEMA="${PROJECT_SOURCE_DIR}/docs/kalderyn-cli.schema.json"
        KALDERYN_RESULTS_SCHEMA="${PROJECT_SOURCE_DIR}/docs/kalderyn-cli-results.schema.json"
        KALDERYN_JSON_SCHEMA_CHECK="${PROJECT_SOURCE_DIR}/tests/json_schema_check.py")
endfunction()

add_executable(cli_tests cli_session.cpp cli_surface.cpp)
target_include_directories(cli_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cli_tests PRIVATE clilib Qt6::Core GTest::gtest_main)
kalderyn_check_json_schema(cli_tests)
gtest_discover_tests(cli_tests TEST_PREFIX "cli." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

add_executable(cli_run_tests cli_run.cpp)
target_include_directories(cli_run_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cli_run_tests PRIVATE Qt6::Core GTest::gtest version)
target_compile_definitions(cli_run_tests PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>")
target_compile_definitions(cli_run_tests PRIVATE KALDERYN_TEST_LOCALES="${test_locales}")
add_dependencies(cli_run_tests kalderyn-cli test_locales)
kalderyn_check_json_schema(cli_run_tests)
kalderyn_use_faultfs(cli_run_tests)
gtest_discover_tests(cli_run_tests TEST_PREFIX "cli." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

# The completions for bash, zsh and fish against the options the built program lists.
add_test(NAME cli.completion
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_completion.sh $<TARGET_FILE:kalderyn-cli>
            ${PROJECT_BINARY_DIR}/cli/completion)

# The manual page at 80 columns against --help.
add_test(NAME cli.manpage
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_manpage.sh $<TARGET_FILE:kalderyn-cli>
            ${PROJECT_BINARY_DIR}/cli/kalderyn-cli.1)

# The JSON Schema against the built program's document and against broken ones.
add_test(NAME cli.json_schema
    COMMAND ${KALDERYN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/cli_json_schema.py $<TARGET_FILE:kalderyn-cli>
            ${PROJECT_SOURCE_DIR}/docs/kalderyn-cli.schema.json ${CMAKE_CURRENT_SOURCE_DIR}/json_schema_check.py)

# kalderyn-cli and the results store: what runs keep, the history commands.
find_package(SQLite3 REQUIRED)
add_executable(cli_store_tests cli_store.cpp cli_support.h)
target_include_directories(cli_store_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cli_store_tests PRIVATE platform_store SQLite::SQLite3 Qt6::Core GTest::gtest_main)
target_compile_definitions(cli_store_tests PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>"
    KALDERYN_RESULTS_SCHEMA="${PROJECT_SOURCE_DIR}/docs/kalderyn-cli-results.schema.json"
    KALDERYN_JSON_SCHEMA_CHECK="${CMAKE_CURRENT_SOURCE_DIR}/json_schema_check.py" KALDERYN_PYTHON="${KALDERYN_PYTHON}")
add_dependencies(cli_store_tests kalderyn-cli)
gtest_discover_tests(cli_store_tests TEST_PREFIX "cli." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED user_store)
