# Runs at install time (cmake/Install.cmake): config.xml and mail.ini beside the program. With
# SAMPLE_SHIP_DIR set, they come from the maker's folder, together with the certificate file that
# mail.ini's caFile names; otherwise the examples go in.
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(ship "$ENV{SAMPLE_SHIP_DIR}")
if(ship STREQUAL "")
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${sample_example_config}")
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${sample_example_mail}")
    return()
endif()

foreach(name config.xml mail.ini)
    if(NOT EXISTS "${ship}/${name}")
        message(FATAL_ERROR "SAMPLE_SHIP_DIR=${ship} holds no ${name}")
    endif()
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${ship}/${name}")
endforeach()
message(STATUS "config.xml and mail.ini from ${ship}")

# caFile is relative to the program's folder; the file goes to the same place beside it. It goes
# to every customer, so the rule is the check's (maker/check/ShippedCaFile.h), for what the check
# tool run under Wine may not see: a path or a link that leads out of the folder is refused rather
# than followed, and so is a private key. What a link inside the folder leads to is installed
# under the link's name.
file(STRINGS "${ship}/mail.ini" ca_lines REGEX "^[ \t]*caFile[ \t]*=")
set(ca_file)
foreach(line IN LISTS ca_lines)
    string(REGEX REPLACE "^[ \t]*caFile[ \t]*=[ \t]*" "" ca_file "${line}")
    string(STRIP "${ca_file}" ca_file)
endforeach()
if(ca_file STREQUAL "")
    return()
endif()
string(REPLACE "\\" "/" ca_file "${ca_file}")
if(IS_ABSOLUTE "${ca_file}" OR ca_file MATCHES "^[A-Za-z]:" OR ca_file MATCHES "(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "mail.ini's caFile=${ca_file} leads out of the program's folder: "
                        "give a path inside it, such as ca.pem")
endif()
if(NOT EXISTS "${ship}/${ca_file}" OR IS_DIRECTORY "${ship}/${ca_file}")
    message(FATAL_ERROR "mail.ini names caFile=${ca_file}, which is not in ${ship}")
endif()
file(REAL_PATH "${ship}" ship_real)
file(REAL_PATH "${ship}/${ca_file}" ca_real)
string(LENGTH "${ship_real}/" prefix_length)
string(SUBSTRING "${ca_real}" 0 ${prefix_length} ca_prefix)
if(NOT ca_prefix STREQUAL "${ship_real}/")
    message(FATAL_ERROR "mail.ini's caFile=${ca_file} is a link to ${ca_real}, outside ${ship}: "
                        "copy the certificate itself into the folder")
endif()
file(STRINGS "${ca_real}" key_lines REGEX "-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----")
if(key_lines)
    message(FATAL_ERROR "mail.ini's caFile=${ca_file} holds a private key, which would go to "
                        "every customer: keep only the certificates in it")
endif()
get_filename_component(ca_folder "${ca_file}" DIRECTORY)
get_filename_component(ca_name "${ca_file}" NAME)
file(INSTALL DESTINATION "${destination}/${ca_folder}" TYPE FILE RENAME "${ca_name}"
     FILES "${ca_real}")
message(STATUS "caFile ${ca_file} from ${ship}")
