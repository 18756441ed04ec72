# CPack: the portable zip (ZIP) and the setup program (NSIS, from the project's own template in
# packaging/nsis/: per user, in Simplified Chinese), both of the "program" component, with
# `cpack`; the maker's kit, a zip and a setup program of the "maker" component from the same
# template, with `cpack -D CPACK_SAMPLE_MAKER_KIT=ON` (packaging/CPackProject.cmake).
get_filename_component(sample_root "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set(CPACK_PACKAGE_NAME sample-request)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Norvane-样品申请")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Norvane-样品申请")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY sample-request)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_COMPONENT_PROGRAM_HIDDEN ON)

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_PROGRAM_FILE_NAME sample-request-${PROJECT_VERSION}-win64)
set(CPACK_ARCHIVE_MAKER_FILE_NAME sample-request-${PROJECT_VERSION}-maker-win64)

set(CPACK_SAMPLE_FILE_NAME sample-request-${PROJECT_VERSION})
set(CPACK_NSIS_DISPLAY_NAME "Norvane-样品申请")
set(CPACK_NSIS_PACKAGE_NAME "Norvane-样品申请")
set(CPACK_NSIS_MUI_ICON "${sample_root}/resources/app.ico")
set(CPACK_NSIS_MUI_UNIICON "${sample_root}/resources/app.ico")
set(CPACK_MODULE_PATH "${sample_root}/packaging/nsis")

# Per package: its component and file name; signing, when the maker has a certificate
# (packaging/sign).
set(CPACK_PROJECT_CONFIG_FILE "${sample_root}/packaging/CPackProject.cmake")
set(CPACK_SAMPLE_SIGN_COMMAND "${sample_root}/packaging/sign")
set(CPACK_PRE_BUILD_SCRIPTS "${sample_root}/packaging/SignStaged.cmake")

include(${CMAKE_CURRENT_LIST_DIR}/CustomerSetup.cmake)

include(CPack)
