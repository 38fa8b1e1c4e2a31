# Run by CPack on the staged files before they are packed: with SOURCE_DATE_EPOCH set
# (scripts/package.sh sets it from the newest changelog entry), every file and folder
# takes that time, so that two builds of the same sources give the same packages.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
