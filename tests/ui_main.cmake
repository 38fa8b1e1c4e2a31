# The main window, clicked through as a user would (QtTest, own main), and the tool
# that writes its pages to PNG files for looking at them.
add_executable(ui_main_window ui_main_window.cpp)
target_include_directories(ui_main_window PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_main_window PRIVATE ui platform core Qt6::Test)
set_target_properties(ui_main_window PROPERTIES AUTOMOC ON)
add_test(NAME ui_main_window COMMAND ui_main_window)

add_executable(ui_main_render ui_main_render.cpp)
target_include_directories(ui_main_render PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_main_render PRIVATE ui platform core)
add_test(NAME ui_main_render COMMAND ui_main_render ${CMAKE_BINARY_DIR}/shots)

set_tests_properties(ui_main_window ui_main_render PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 120)
# The caveat line again at twice the pixel ratio, and the pages drawn at it.
add_test(NAME ui_main_window_ratio2 COMMAND ui_main_window caveats)
add_test(NAME ui_main_render_ratio2 COMMAND ui_main_render ${CMAKE_BINARY_DIR}/shots/ratio2)
set_tests_properties(ui_main_window_ratio2 ui_main_render_ratio2 PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2"
    TIMEOUT 120)

# The window program started without a display.
add_executable(app_display_tests app_display.cpp)
target_include_directories(app_display_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(app_display_tests PRIVATE ui version GTest::gtest_main)
target_compile_definitions(app_display_tests PRIVATE KALDERYN_PATH="$<TARGET_FILE:kalderyn>")
add_dependencies(app_display_tests kalderyn)
gtest_discover_tests(app_display_tests TEST_PREFIX "app." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The read-curve window, and its renderings from a fixed set of curves in both languages.
add_executable(ui_curve_window ui_curve_window.cpp curve_samples.h)
target_include_directories(ui_curve_window PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_curve_window PRIVATE ui platform core Qt6::Test)
set_target_properties(ui_curve_window PROPERTIES AUTOMOC ON)
add_test(NAME ui_curve_window COMMAND ui_curve_window)
# The window's size and drawing again at twice the pixel ratio.
add_test(NAME ui_curve_window_ratio2 COMMAND ui_curve_window firstSizeFitsTheScreenAndRolesAreSaid plotCases)
set_tests_properties(ui_curve_window_ratio2 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2" TIMEOUT 120)
add_executable(ui_curve_render ui_curve_render.cpp curve_samples.h)
target_include_directories(ui_curve_render PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_curve_render PRIVATE ui platform core)
add_test(NAME ui_curve_render COMMAND ui_curve_render ${CMAKE_BINARY_DIR}/shots)
set_tests_properties(ui_curve_window ui_curve_render PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

# Tests and walks on their worker threads, over faultfs volumes that answer slowly.
add_executable(ui_worker ui_worker.cpp)
target_include_directories(ui_worker PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_worker PRIVATE ui platform core Qt6::Test GTest::gtest)
kalderyn_use_faultfs(ui_worker)
# The program's windows and end, left by one way during a read that hangs.
add_executable(ui_way_out ui_way_out.cpp)
target_include_directories(ui_way_out PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_way_out PRIVATE ui platform core)
target_compile_definitions(ui_worker PRIVATE KALDERYN_WAY_OUT="$<TARGET_FILE:ui_way_out>")
add_dependencies(ui_worker ui_way_out)
add_test(NAME ui_worker COMMAND ui_worker)
set_tests_properties(ui_worker PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

# The window of kept results over an in-memory store, and its renderings in both
# languages with three curves into the shots folder.
add_executable(ui_history_window ui_history_window.cpp)
target_include_directories(ui_history_window PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_history_window PRIVATE ui core Qt6::Test)
set_target_properties(ui_history_window PROPERTIES AUTOMOC ON)
add_test(NAME ui_history_window COMMAND ui_history_window)
set_tests_properties(ui_history_window PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALDERYN_SHOTS=${CMAKE_BINARY_DIR}/shots"
    TIMEOUT 120)

# The drive-test window against a fake drive; its renderings go to the shots folder.
add_executable(ui_drive_test ui_drive_test.cpp)
target_include_directories(ui_drive_test PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_drive_test PRIVATE ui clilib platform core Qt6::Test)
set_target_properties(ui_drive_test PROPERTIES AUTOMOC ON)
add_test(NAME ui_drive_test COMMAND ui_drive_test)
set_tests_properties(ui_drive_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALDERYN_SHOTS=${CMAKE_BINARY_DIR}/shots" TIMEOUT 60)

# The windows beyond the design's, used as a person would: the keyboard alone, the
# legend and the pointer's value, sizes, units, the spin-up and the close during a scan.
add_executable(ui_new_windows ui_new_windows.cpp)
target_include_directories(ui_new_windows PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_new_windows PRIVATE ui platform core Qt6::Test)
set_target_properties(ui_new_windows PROPERTIES AUTOMOC ON)
add_test(NAME ui_new_windows COMMAND ui_new_windows)
set_tests_properties(ui_new_windows PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

# The surface scan window against a fake worn disc; its renderings go to the shots folder.
add_executable(ui_surface_window ui_surface_window.cpp)
target_include_directories(ui_surface_window PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_surface_window PRIVATE ui platform core Qt6::Test)
set_target_properties(ui_surface_window PROPERTIES AUTOMOC ON)
add_test(NAME ui_surface_window COMMAND ui_surface_window)
set_tests_properties(ui_surface_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALDERYN_SHOTS=${CMAKE_BINARY_DIR}/shots" TIMEOUT 60)
