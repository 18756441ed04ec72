# Puts the shipped config.xml beside the program where none is there; run at every build:
#   cmake -DSOURCE=<shipped config.xml> -DDESTINATION=<config.xml beside the program> -P <this>
# A config.xml that is there already is the program's own: it holds the time of the last request
# (sendDateTime), which a restart must not reset, and whatever the maker changed in it. It is
# kept; where the shipped one has changed since, a note says how to take that one instead.
foreach(variable SOURCE DESTINATION)
    if(NOT ${variable})
        message(FATAL_ERROR "PlaceShippedConfig.cmake needs -D${variable}=<file>")
    endif()
endforeach()

if(NOT EXISTS "${DESTINATION}")
    get_filename_component(folder "${DESTINATION}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}")
    return()
endif()

if("${SOURCE}" IS_NEWER_THAN "${DESTINATION}")
    file(SHA256 "${SOURCE}" shipped)
    file(SHA256 "${DESTINATION}" own)
    if(NOT shipped STREQUAL own)
        message("Kept ${DESTINATION}, the program's own; ${SOURCE} has changed since. Delete the "
                "first to take the second (the time of the last request goes with it).")
    endif()
endif()
