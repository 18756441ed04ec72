# Runs at install time (cmake/Install.cmake): copies the DLLs that sample_executables and
# sample_modules load, found through their imports in sample_dll_dirs, beside them, then strips
# what the component installed. A DLL found in none of those folders is one of Windows' own: on
# Windows itself CMake finds those in the system folder and leaves them out; a cross build lists
# them once, and the test of the installed program under Wine shows whether any is missing.
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

if(sample_mingw)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${sample_objdump}")
endif()
set(unresolved_option)
if(sample_crosscompiling)
    set(unresolved_option UNRESOLVED_DEPENDENCIES_VAR unresolved)
endif()
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${sample_executables}
    MODULES ${sample_modules}
    DIRECTORIES ${sample_dll_dirs}
    RESOLVED_DEPENDENCIES_VAR resolved
    ${unresolved_option}
    CONFLICTING_DEPENDENCIES_PREFIX conflicting
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[Ss]ystem32/" "[Ww]indows/")
# A DLL that lies in two of the folders (a library installed to both bin/ and lib/): the first
# folder's copy goes in.
foreach(name IN LISTS conflicting_FILENAMES)
    list(GET conflicting_${name} 0 first)
    list(APPEND resolved "${first}")
    message(STATUS "${name} is in more than one folder; shipping ${first}")
endforeach()
if(unresolved)
    list(JOIN unresolved " " unresolved_text)
    message(STATUS "Windows' own DLLs (not shipped): ${unresolved_text}")
endif()

set(stripped)
foreach(file IN LISTS sample_installed)
    list(APPEND stripped "${destination}/${file}")
endforeach()
foreach(dll IN LISTS resolved)
    file(INSTALL DESTINATION "${destination}" TYPE SHARED_LIBRARY FILES "${dll}")
    get_filename_component(name "${dll}" NAME)
    list(APPEND stripped "${destination}/${name}")
endforeach()
if(sample_mingw AND sample_strip)
    execute_process(COMMAND "${sample_strip}" --strip-unneeded ${stripped}
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
