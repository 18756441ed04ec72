# The build's rule for config.xml beside the program (cmake/PlaceShippedConfig.cmake): the shipped
# file goes there only where none is, so a restart keeps the time of the last request and a
# maker's edits.
#   cmake -DPLACE=<PlaceShippedConfig.cmake> -DWORK=<scratch folder> -P <this>
set(shipped "${WORK}/resources/config.xml")
set(beside "${WORK}/bin/config.xml")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${shipped}" "<SAMPLE><COMBOBOXS/></SAMPLE>\n")

function(place expected_note)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${shipped} -DDESTINATION=${beside}
                            -P "${PLACE}"
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
        message(FATAL_ERROR "placing config.xml failed: ${output}")
    endif()
    string(FIND "${output}" "Delete the" note)
    if(expected_note AND note EQUAL -1)
        message(FATAL_ERROR "no note that the shipped config.xml changed: '${output}'")
    elseif(NOT expected_note AND NOT output STREQUAL "")
        message(FATAL_ERROR "a note where none was due: '${output}'")
    endif()
endfunction()

function(expect_beside content case)
    file(READ "${beside}" actual)
    if(NOT actual STREQUAL content)
        message(FATAL_ERROR "${case}: config.xml beside the program holds '${actual}', "
                            "not '${content}'")
    endif()
endfunction()

# None there yet: the shipped one, in a folder made for it.
place(FALSE)
expect_beside("<SAMPLE><COMBOBOXS/></SAMPLE>\n" "first build")
place(FALSE)

# The program recorded a send: every later build keeps it.
set(own "<SAMPLE sendDateTime=\"2026/12/15 10:01:30\"><COMBOBOXS/></SAMPLE>\n")
file(WRITE "${beside}" "${own}")
place(FALSE)
expect_beside("${own}" "a build after a send")

# The shipped one changed since: still the program's own, and a note says how to take the new.
file(WRITE "${shipped}" "<SAMPLE><COMBOBOXS><CBB_MODEL items=\"NV-1\"/></COMBOBOXS></SAMPLE>\n")
file(TOUCH "${shipped}")
place(TRUE)
expect_beside("${own}" "a build after the shipped file changed")
