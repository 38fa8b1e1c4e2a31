# faultfs, the FUSE filesystem that misbehaves on purpose (tests/fuse/faultfs.cpp), and
# kalderyn_use_faultfs(<target>) for a test program that mounts it with tests/fuse_support.h.
# Without libfuse3 the program is not built and those tests skip, saying so.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
endif()

if(TARGET faultfs)
    # Already made: bench/ includes this file first when the benchmarks are built too.
elseif(FUSE3_FOUND)
    add_executable(faultfs ${CMAKE_CURRENT_LIST_DIR}/fuse/faultfs.cpp)
    target_link_libraries(faultfs PRIVATE PkgConfig::FUSE3)
    # The emulated optical drive.
    add_executable(discfs ${CMAKE_CURRENT_LIST_DIR}/fuse/discfs.cpp ${CMAKE_CURRENT_LIST_DIR}/fuse/discmodel.h)
    target_link_libraries(discfs PRIVATE PkgConfig::FUSE3)
else()
    message(STATUS "libfuse3 not found: faultfs not built, its tests will skip")
endif()

function(kalderyn_use_faultfs target)
    if(TARGET faultfs)
        target_compile_definitions(${target} PRIVATE KALDERYN_FAULTFS="$<TARGET_FILE:faultfs>")
        add_dependencies(${target} faultfs)
    endif()
endfunction()

function(kalderyn_use_discfs target)
    if(TARGET discfs)
        target_compile_definitions(${target} PRIVATE KALDERYN_DISCFS="$<TARGET_FILE:discfs>")
        add_dependencies(${target} discfs)
    endif()
endfunction()
