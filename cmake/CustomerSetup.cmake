# The generic customers' setup program of the maker's kit (included by cmake/Packaging.cmake):
# packaging/nsis/NSIS.template.in, the customers' template, made by makensis with PAYLOAD
# defined, so that it carries the unpacker but no program file; its uninstaller copied out as
# makensis builds it. Both unsigned: the hand-out (maker/handout/) appends the program folder
# with the deployment's settings and signs what the maker's certificate covers. With the
# program's files (customer/) they go into the kit, customer-setup/.
find_program(SAMPLE_MAKENSIS makensis)
if(NOT SAMPLE_MAKENSIS OR NOT TARGET sample-request-unpack)
    message(STATUS "No makensis or no unpacker: the maker's kit cannot hand out setup programs")
    return()
endif()

set(setup_dir "${CMAKE_BINARY_DIR}/customer-setup")
set(CPACK_SAMPLE_NSIS_EXE sample-request.exe)
set(CPACK_SAMPLE_NSIS_SHORTCUT "${CPACK_NSIS_DISPLAY_NAME}")
set(CPACK_TOPLEVEL_DIRECTORY "${setup_dir}")
set(CPACK_OUTPUT_FILE_NAME setup.exe)
set(CPACK_SAMPLE_NSIS_SIGNING)
set(CPACK_SAMPLE_NSIS_MODE
    "!define PAYLOAD\n!define UNPACKER \"$<TARGET_FILE:sample-request-unpack>\"\n!uninstfinalize 'cp \"%1\" \"${setup_dir}/Uninstall.exe\"'")
configure_file("${sample_root}/packaging/nsis/NSIS.template.in" "${setup_dir}/setup.nsi.in" @ONLY)
file(GENERATE OUTPUT "${setup_dir}/setup.nsi" INPUT "${setup_dir}/setup.nsi.in")
file(WRITE "${setup_dir}/version.txt" "${PROJECT_VERSION}\n")
unset(CPACK_SAMPLE_NSIS_EXE)
unset(CPACK_SAMPLE_NSIS_SHORTCUT)
unset(CPACK_TOPLEVEL_DIRECTORY)
unset(CPACK_OUTPUT_FILE_NAME)
unset(CPACK_SAMPLE_NSIS_MODE)

add_custom_command(
    OUTPUT "${setup_dir}/setup.exe" "${setup_dir}/Uninstall.exe"
    COMMAND "${SAMPLE_MAKENSIS}" -V2 -INPUTCHARSET UTF8 "${setup_dir}/setup.nsi"
    DEPENDS "${setup_dir}/setup.nsi" sample-request-unpack
            "${sample_root}/packaging/nsis/NSIS.template.in"
    COMMENT "The generic customers' setup program (makensis)"
    VERBATIM)
add_custom_target(sample-request-customer-setup
    DEPENDS "${setup_dir}/setup.exe" "${setup_dir}/Uninstall.exe")

install(FILES "${setup_dir}/setup.exe" "${setup_dir}/Uninstall.exe" "${setup_dir}/version.txt"
        DESTINATION customer-setup COMPONENT maker)
# The customers' program as the "program" component installs it, without its settings, which
# the hand-out takes from the deployment.
install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${CMAKE_BINARY_DIR}\"
                            --component program
                            --prefix \"\${CMAKE_INSTALL_PREFIX}/customer\"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/customer/config.xml\"
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/customer/mail.ini\")
    " COMPONENT maker)

# The hand-out's command, beside the check it runs first (the same DLLs).
if(TARGET sample-request-handout)
    install(TARGETS sample-request-handout RUNTIME DESTINATION . COMPONENT maker)
    install_windows_runtime(maker
        EXECUTABLES "$<TARGET_FILE:sample-request-handout>"
        INSTALLED sample-request-handout.exe)
endif()
