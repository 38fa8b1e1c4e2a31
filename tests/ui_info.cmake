# The information window.
# Window tests: offscreen, settings in a temporary folder made by each test.
foreach(name ui_info_window ui_info_presentation)
    add_executable(${name}_tests ${name}.cpp ui_info_fakes.h)
    target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ui Qt6::Test)
    # No .ui forms here; "ui_*.h" names are ours, not uic's.
    set_target_properties(${name}_tests PROPERTIES AUTOUIC OFF)
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALDERYN_SHOTS_DIR=${CMAKE_BINARY_DIR}/shots")
endforeach()

# Screen readers and the keyboard, over the three windows.
add_executable(ui_accessibility_tests ui_accessibility.cpp ui_info_fakes.h)
target_include_directories(ui_accessibility_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_accessibility_tests PRIVATE ui Qt6::Test GTest::gtest)
set_target_properties(ui_accessibility_tests PROPERTIES AUTOUIC OFF)
add_test(NAME ui_accessibility COMMAND ui_accessibility_tests)
set_tests_properties(ui_accessibility PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The first window the program maps, pixel for pixel against tests/reference, at the
# plain pixel ratio and at twice it.
add_executable(ui_first_window_tests ui_first_window.cpp ui_info_fakes.h)
target_include_directories(ui_first_window_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_first_window_tests PRIVATE ui Qt6::Test)
set_target_properties(ui_first_window_tests PROPERTIES AUTOUIC OFF)
target_compile_definitions(ui_first_window_tests PRIVATE KALDERYN_REFERENCE_DIR="${PROJECT_SOURCE_DIR}/tests/reference")
add_test(NAME ui_first_window COMMAND ui_first_window_tests)
add_test(NAME ui_first_window_2x COMMAND ui_first_window_tests)
set_tests_properties(ui_first_window PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
set_tests_properties(ui_first_window_2x PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
