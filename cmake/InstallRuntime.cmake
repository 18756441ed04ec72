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
set(search_dirs ${sample_dll_dirs})
if(sample_crosscompiling)
    set(unresolved_option UNRESOLVED_DEPENDENCIES_VAR unresolved)
    # CMake looks for a Windows import in lower case (Windows ignores case); on a file system that
    # does not, Qt6Core.dll would never be found. So each folder is looked at through a folder of
    # links named in lower case, in the same order.
    file(REMOVE_RECURSE "${sample_folded_dirs}")
    set(search_dirs)
    set(index 0)
    foreach(dir IN LISTS sample_dll_dirs)
        math(EXPR index "${index} + 1")
        set(folded "${sample_folded_dirs}/${index}")
        file(MAKE_DIRECTORY "${folded}")
        file(GLOB dlls LIST_DIRECTORIES false "${dir}/*.dll" "${dir}/*.DLL")
        foreach(dll IN LISTS dlls)
            get_filename_component(name "${dll}" NAME)
            string(TOLOWER "${name}" name)
            file(CREATE_LINK "${dll}" "${folded}/${name}" SYMBOLIC)
        endforeach()
        list(APPEND search_dirs "${folded}")
    endforeach()
endif()
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${sample_executables}
    MODULES ${sample_modules}
    DIRECTORIES ${search_dirs}
    RESOLVED_DEPENDENCIES_VAR resolved
    ${unresolved_option}
    CONFLICTING_DEPENDENCIES_PREFIX conflicting
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    # Windows' own folder (C:\Windows and all below it), and nothing that merely has the word in
    # its path.
    POST_EXCLUDE_REGEXES "^[A-Za-z]:/[Ww][Ii][Nn][Dd][Oo][Ww][Ss]/")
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
    # The DLL itself, under its own name, for one reached through a link.
    file(REAL_PATH "${dll}" dll)
    file(INSTALL DESTINATION "${destination}" TYPE SHARED_LIBRARY FILES "${dll}")
    get_filename_component(name "${dll}" NAME)
    list(APPEND stripped "${destination}/${name}")
endforeach()
if(sample_mingw AND sample_strip)
    execute_process(COMMAND "${sample_strip}" --strip-unneeded ${stripped}
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
