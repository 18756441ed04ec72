# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): which component a package holds
# and its name, which is also the folder inside a zip.
if(CPACK_SAMPLE_MAKER_KIT)
    set(CPACK_COMPONENTS_ALL maker)
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_MAKER_FILE_NAME})
    return()
endif()
set(CPACK_COMPONENTS_ALL program)
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_SAMPLE_FILE_NAME}-setup)
    # The files go straight into the folder the user chose.
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # The setup program and its uninstaller are signed as makensis writes them.
    if(NOT "$ENV{SAMPLE_SIGN_PKCS12}" STREQUAL "")
        set(CPACK_SAMPLE_NSIS_SIGNING
            "!finalize '\"${CPACK_SAMPLE_SIGN_COMMAND}\" \"%1\"' = 0\n!uninstfinalize '\"${CPACK_SAMPLE_SIGN_COMMAND}\" \"%1\"' = 0")
    endif()
else()
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_PROGRAM_FILE_NAME})
endif()
