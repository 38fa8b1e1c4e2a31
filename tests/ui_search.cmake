# The search window and the drive list. Window tests need a QApplication, so each
# file has its own main and runs as one test under the offscreen platform.
foreach(name ui_search_window ui_search_volumes)
    add_executable(${name} ${name}.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ui platform core Qt6::Test GTest::gtest)
endforeach()

kalderyn_use_faultfs(ui_search_volumes)
target_compile_definitions(ui_search_volumes PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>")
add_dependencies(ui_search_volumes kalderyn-cli)
add_test(NAME ui_search_volumes COMMAND ui_search_volumes)
add_test(NAME ui_search_window COMMAND ui_search_window --gtest_filter=-SearchHazards.*)
# Permission bits do not stop root: the walk over an unreadable folder runs as nobody.
add_test(NAME ui_search_hazards
    COMMAND sh -c "if [ \"$(id -u)\" -eq 0 ]; then exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; else exec \"$@\"; fi"
            sh $<TARGET_FILE:ui_search_window> --gtest_filter=SearchHazards.*)
set_tests_properties(ui_search_volumes ui_search_window ui_search_hazards PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALDERYN_SHOTS_DIR=${CMAKE_BINARY_DIR}/shots"
    TIMEOUT 120)
