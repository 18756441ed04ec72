# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE): which component a package holds
# and its name, which is also the folder inside a zip; for a setup program, what it installs as
# (name, main executable, Start-menu entry, uninstall key, folder).
if(CPACK_GENERATOR STREQUAL "NSIS")
    # The files go straight into the folder the user chose.
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # The setup program and its uninstaller are signed as makensis writes them.
    if(NOT "$ENV{SAMPLE_SIGN_PKCS12}" STREQUAL "")
        set(CPACK_SAMPLE_NSIS_SIGNING
            "!finalize '\"${CPACK_SAMPLE_SIGN_COMMAND}\" \"%1\"' = 0\n!uninstfinalize '\"${CPACK_SAMPLE_SIGN_COMMAND}\" \"%1\"' = 0")
    endif()
endif()

if(CPACK_SAMPLE_MAKER_KIT)
    set(CPACK_COMPONENTS_ALL maker)
    if(CPACK_GENERATOR STREQUAL "NSIS")
        # The maker's desk is what the maker starts; the tools beside it are for scripts.
        set(CPACK_PACKAGE_FILE_NAME ${CPACK_SAMPLE_FILE_NAME}-maker-setup)
        set(CPACK_NSIS_DISPLAY_NAME "Norvane-样品申请管理")
        set(CPACK_PACKAGE_INSTALL_DIRECTORY "Norvane-样品申请管理")
        set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY sample-request-maker)
        set(CPACK_SAMPLE_NSIS_EXE sample-request-desk.exe)
        set(CPACK_SAMPLE_NSIS_SHORTCUT "样品申请管理")
    else()
        set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_MAKER_FILE_NAME})
    endif()
    return()
endif()
set(CPACK_COMPONENTS_ALL program)
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_SAMPLE_FILE_NAME}-setup)
    set(CPACK_SAMPLE_NSIS_EXE sample-request.exe)
    set(CPACK_SAMPLE_NSIS_SHORTCUT "${CPACK_NSIS_DISPLAY_NAME}")
else()
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_PROGRAM_FILE_NAME})
endif()
