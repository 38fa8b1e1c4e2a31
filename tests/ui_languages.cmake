# The language switch over the three windows, with the settings file in a temporary
# folder. The read-only settings file is tried again as an unprivileged user, since
# root writes whatever the permission bits say.
add_executable(ui_languages ui_languages.cpp ui_info_fakes.h)
target_include_directories(ui_languages PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(ui_languages PRIVATE ui platform core Qt6::Test)
set_target_properties(ui_languages PROPERTIES AUTOMOC ON AUTOUIC OFF)
add_test(NAME ui_languages COMMAND ui_languages)
add_test(NAME ui_languages_as_user
    COMMAND sh -c "if [ \"$(id -u)\" -eq 0 ]; then exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; else exec \"$@\"; fi"
            sh $<TARGET_FILE:ui_languages> unwritableFile)
set_tests_properties(ui_languages ui_languages_as_user PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 120)
