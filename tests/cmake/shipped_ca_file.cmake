# The caFile that --ship packs (cmake/InstallShippedSettings.cmake) goes to every customer: the
# certificate itself, from inside the maker's folder, never a private key nor what a link
# leads to outside it.
#   cmake -DINSTALL_SHIPPED=<InstallShippedSettings.cmake> -DWORK=<scratch folder> -P <this>
file(REMOVE_RECURSE "${WORK}")
set(certificate "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n")
set(key "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n")
file(WRITE "${WORK}/outside/ca.pem" "${certificate}${key}")

# ship(<case> <caFile> <expected: installed | refused>): a maker's folder named after the case,
# installed into a folder of its own.
function(ship case ca_file expected)
    set(folder "${WORK}/${case}/ship")
    set(prefix "${WORK}/${case}/installed")
    file(WRITE "${folder}/config.xml" "<SAMPLE><COMBOBOXS/></SAMPLE>\n")
    file(WRITE "${folder}/mail.ini" "[MailSettings]\ncaFile=${ca_file}\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SAMPLE_SHIP_DIR=${folder}"
                            "${CMAKE_COMMAND}" "-DCMAKE_INSTALL_PREFIX=${prefix}"
                            -P "${INSTALL_SHIPPED}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(expected STREQUAL "refused")
        if(NOT failed)
            message(FATAL_ERROR "${case}: caFile=${ca_file} was installed")
        endif()
        return()
    endif()
    if(failed)
        message(FATAL_ERROR "${case}: installing failed: ${output}")
    endif()
    if(IS_SYMLINK "${prefix}/${ca_file}" OR NOT EXISTS "${prefix}/${ca_file}")
        message(FATAL_ERROR "${case}: ${ca_file} is not installed as a file of its own")
    endif()
    file(READ "${prefix}/${ca_file}" installed)
    if(NOT installed STREQUAL certificate)
        message(FATAL_ERROR "${case}: ${ca_file} holds '${installed}'")
    endif()
endfunction()

file(WRITE "${WORK}/plain/ship/certs/ca.pem" "${certificate}")
ship(plain certs/ca.pem installed)

file(WRITE "${WORK}/link-inside/ship/real.pem" "${certificate}")
file(CREATE_LINK "${WORK}/link-inside/ship/real.pem" "${WORK}/link-inside/ship/ca.pem" SYMBOLIC)
ship(link-inside ca.pem installed)

file(MAKE_DIRECTORY "${WORK}/link-outside/ship")
file(CREATE_LINK "${WORK}/outside/ca.pem" "${WORK}/link-outside/ship/ca.pem" SYMBOLIC)
ship(link-outside ca.pem refused)

file(MAKE_DIRECTORY "${WORK}/folder-link/ship")
file(CREATE_LINK "${WORK}/outside" "${WORK}/folder-link/ship/certs" SYMBOLIC)
ship(folder-link certs/ca.pem refused)

file(WRITE "${WORK}/key/ship/ca.pem" "${certificate}${key}")
ship(key ca.pem refused)

ship(leading-out ../outside/ca.pem refused)
