# What a customer's Windows gets: the program, its delivery module, config.xml and mail.ini beside
# it, Qt's plugins and translations, and every DLL they load that Windows does not bring itself.
# Two components: "program" (the setup program and the portable zip) and "maker" (the maker's
# kit: the tools that encipher the account and check a folder before it is shipped, the collect
# tool that reads the request mailbox, and the desk). The same
# rules serve a cross build and a native Windows build; elsewhere there is nothing to install.
if(NOT WIN32)
    return()
endif()

set(SAMPLE_QT_TRANSLATIONS_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}"
    CACHE PATH "Folder holding Qt's qtbase_zh_CN.qm (Qt's own buttons in Chinese)")

# Where the DLLs are looked for: beside Qt, ICU and whatever CMAKE_PREFIX_PATH names, and the
# MinGW runtime beside the compiler. Windows' own DLLs are looked for in no folder of ours.
set(sample_dll_dirs "$<TARGET_FILE_DIR:Qt6::Core>")
get_filename_component(sample_icu_root "${ICU_INCLUDE_DIR}" DIRECTORY)
list(APPEND sample_dll_dirs "${sample_icu_root}/bin" "${sample_icu_root}/lib")
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND sample_dll_dirs "${prefix}/bin" "${prefix}/lib")
endforeach()
if(MINGW)
    foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(runtime_dir "${runtime_path}" DIRECTORY)
        list(APPEND sample_dll_dirs "${runtime_dir}")
    endforeach()
endif()
list(REMOVE_DUPLICATES sample_dll_dirs)

# install_windows_runtime(<component> EXECUTABLES ... [MODULES ...]): the DLLs these files load,
# found by CMake from their imports, beside them; then everything of the component is stripped
# (MinGW) so that a customer downloads no symbols.
function(install_windows_runtime component)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXECUTABLES;MODULES;INSTALLED")
    install(CODE "
        set(sample_component ${component})
        set(sample_executables \"${arg_EXECUTABLES}\")
        set(sample_modules \"${arg_MODULES}\")
        set(sample_installed \"${arg_INSTALLED}\")
        set(sample_dll_dirs \"${sample_dll_dirs}\")
        set(sample_strip \"${CMAKE_STRIP}\")
        set(sample_mingw \"${MINGW}\")
        set(sample_crosscompiling \"${CMAKE_CROSSCOMPILING}\")
        set(sample_objdump \"${CMAKE_OBJDUMP}\")
        set(sample_folded_dirs \"${CMAKE_BINARY_DIR}/dll-folders-folded\")
        include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/InstallRuntime.cmake\")
        " COMPONENT ${component})
endfunction()

set(sample_plugins
    Qt6::QWindowsIntegrationPlugin platforms
    Qt6::QWindowsVistaStylePlugin styles
    Qt6::QSchannelBackendPlugin tls)

# --- the program -------------------------------------------------------------------------------
install(TARGETS sample-request RUNTIME DESTINATION . COMPONENT program)
# The delivery module is loaded at the first send, so no import names it.
install(TARGETS sample-request-mail DESTINATION . COMPONENT program)
set(program_modules "$<TARGET_FILE:sample-request-mail>")
set(program_installed sample-request.exe "$<TARGET_FILE_NAME:sample-request-mail>")
while(sample_plugins)
    list(POP_FRONT sample_plugins plugin folder)
    install(FILES "$<TARGET_FILE:${plugin}>" DESTINATION ${folder} COMPONENT program)
    list(APPEND program_modules "$<TARGET_FILE:${plugin}>")
    list(APPEND program_installed "${folder}/$<TARGET_FILE_NAME:${plugin}>")
    # The kit needs them all: the check tool logs in over TLS as the program does and measures
    # the recipient line in the window's fonts (Qt's platform plugin, even though nothing is
    # shown); the desk is a window in the Windows style and checks over TLS too.
    install(FILES "$<TARGET_FILE:${plugin}>" DESTINATION ${folder} COMPONENT maker)
    list(APPEND maker_modules "$<TARGET_FILE:${plugin}>")
    list(APPEND maker_installed "${folder}/$<TARGET_FILE_NAME:${plugin}>")
endwhile()
if(EXISTS "${SAMPLE_QT_TRANSLATIONS_DIR}/qtbase_zh_CN.qm")
    install(FILES "${SAMPLE_QT_TRANSLATIONS_DIR}/qtbase_zh_CN.qm" DESTINATION translations
            COMPONENT program)
    # The desk's message boxes speak Chinese as the program's do.
    if(SAMPLE_MAKER_TOOLS)
        install(FILES "${SAMPLE_QT_TRANSLATIONS_DIR}/qtbase_zh_CN.qm" DESTINATION translations
                COMPONENT maker)
    endif()
else()
    message(WARNING "No qtbase_zh_CN.qm in ${SAMPLE_QT_TRANSLATIONS_DIR}: Qt's own buttons "
                    "(OK, Cancel) will be in English. Set SAMPLE_QT_TRANSLATIONS_DIR.")
endif()
# The maker's config.xml and mail.ini (and the caFile mail.ini names) from the folder in the
# environment variable SAMPLE_SHIP_DIR when packing, otherwise the examples.
install(CODE "
    set(sample_example_config \"${CMAKE_SOURCE_DIR}/resources/config.xml\")
    set(sample_example_mail \"${CMAKE_SOURCE_DIR}/packaging/mail.ini\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/InstallShippedSettings.cmake\")
    " COMPONENT program)
install_windows_runtime(program
    EXECUTABLES "$<TARGET_FILE:sample-request>"
    MODULES ${program_modules}
    INSTALLED ${program_installed})

# --- the maker's kit -----------------------------------------------------------------------------
set(maker_tools sample-request-encipher sample-request-check)
if(SAMPLE_MAKER_TOOLS)
    list(APPEND maker_tools sample-request-collect sample-request-desk)
endif()
set(maker_executables)
foreach(tool IN LISTS maker_tools)
    list(APPEND maker_executables "$<TARGET_FILE:${tool}>")
    list(APPEND maker_installed "$<TARGET_FILE_NAME:${tool}>")
endforeach()
install(TARGETS ${maker_tools} RUNTIME DESTINATION . COMPONENT maker)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/maker/使用说明.txt" DESTINATION . COMPONENT maker)
if(SAMPLE_MAKER_TOOLS)
    # The guide's picture of the desk's 统计 page.
    install(FILES "${CMAKE_SOURCE_DIR}/docs/desk-statistics.png" DESTINATION . COMPONENT maker
            RENAME "统计页.png")
endif()
install(FILES "${CMAKE_SOURCE_DIR}/resources/config.xml" "${CMAKE_SOURCE_DIR}/packaging/mail.ini"
        DESTINATION example COMPONENT maker)
if(SAMPLE_MAKER_TOOLS)
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/maker/mailbox.ini" DESTINATION example
            COMPONENT maker)
endif()
install_windows_runtime(maker
    EXECUTABLES ${maker_executables}
    MODULES ${maker_modules}
    INSTALLED ${maker_installed})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
