# Runs after cpack's install into its staging folder, before packing (CPACK_PRE_BUILD_SCRIPTS):
# with a maker's certificate, our own executables and DLLs are signed; Qt's, ICU's and MinGW's are
# not ours to sign. The customers' program in the maker's kit (customer/) stays unsigned: the
# hand-out signs it with the certificate of the maker who hands it out.
if("$ENV{SAMPLE_SIGN_PKCS12}" STREQUAL "")
    return()
endif()
file(GLOB_RECURSE ours LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/sample-request*.exe"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/sample-request*.dll")
foreach(file IN LISTS ours)
    file(RELATIVE_PATH relative "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" "${file}")
    if(relative MATCHES "(^|/)customer/")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_SAMPLE_SIGN_COMMAND}" "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
