# The read curve and the figure on the emulated optical drive (discfs, a loop device and
# an EROFS volume); skipped where any of them is missing.
add_executable(disc_tests disc_drive.cpp disc_support.h fuse_support.h fuse/discmodel.h)
target_include_directories(disc_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(disc_tests PRIVATE platform_posix GTest::gtest_main)
kalderyn_use_discfs(disc_tests)
# One process, so that the disc is made and mounted once for its three tests.
add_test(NAME disc.DiscDrive COMMAND disc_tests)
set_tests_properties(disc.DiscDrive PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The drive's own tests on emulated CAV, CLV and zoned drives.
add_executable(drive_tests disc_drivetest.cpp disc_support.h fuse_support.h fuse/discmodel.h)
target_include_directories(drive_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(drive_tests PRIVATE platform_posix GTest::gtest_main)
kalderyn_use_discfs(drive_tests)
kalderyn_check_json_schema(drive_tests)
target_compile_definitions(drive_tests PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>")
add_dependencies(drive_tests kalderyn-cli)
# One process, so that the image is made once for every drive.
add_test(NAME disc.EmulatedDrives COMMAND drive_tests)
set_tests_properties(disc.EmulatedDrives PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The surface scan on emulated worn discs (unreadable, slow and weak places).
add_executable(surface_disc_tests disc_surface.cpp disc_support.h fuse_support.h)
target_include_directories(surface_disc_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(surface_disc_tests PRIVATE platform_posix GTest::gtest_main)
kalderyn_use_discfs(surface_disc_tests)
kalderyn_check_json_schema(surface_disc_tests)
target_compile_definitions(surface_disc_tests PRIVATE KALDERYN_CLI_PATH="$<TARGET_FILE:kalderyn-cli>")
add_dependencies(surface_disc_tests kalderyn-cli)
# One process, so that the image is made once for every disc.
add_test(NAME disc.WornDiscs COMMAND surface_disc_tests)
set_tests_properties(disc.WornDiscs PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE FIXTURES_REQUIRED user_store)
