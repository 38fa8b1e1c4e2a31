# Run by CPack on the staged files before they are packed: the programs lose their
# symbols and the .comment and .note sections, as Debian's own packages do.
find_program(STRIP_PROGRAM NAMES strip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(programs ${staged})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
if(NOT programs)
    message(FATAL_ERROR "strip.cmake: no program staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${STRIP_PROGRAM} --remove-section=.comment --remove-section=.note --strip-unneeded
                            ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
