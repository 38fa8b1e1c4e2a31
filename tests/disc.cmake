# The read curve and the figure on the emulated optical drive (discfs, a loop device and
# an EROFS volume); skipped where any of them is missing.
add_executable(disc_tests disc_drive.cpp fuse_support.h fuse/discmodel.h)
target_include_directories(disc_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(disc_tests PRIVATE platform_posix GTest::gtest_main)
kalderyn_use_discfs(disc_tests)
gtest_discover_tests(disc_tests TEST_PREFIX "disc." DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
