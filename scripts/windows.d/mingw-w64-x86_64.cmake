# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, which
# std::thread and Qt need). Libraries are searched only under the MinGW root and the prefixes
# named in SAMPLE_WINDOWS_PREFIXES (a list), never among the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SAMPLE_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SAMPLE_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefixes' files and mingw's own (zlib), never the host's. Set here,
# not in the preset, so that a configure run again by the build sees the same.
set(_sample_pkg_config_dirs)
foreach(_sample_prefix IN LISTS SAMPLE_WINDOWS_PREFIXES)
    list(APPEND _sample_pkg_config_dirs ${_sample_prefix}/lib/pkgconfig
         ${_sample_prefix}/share/pkgconfig)
endforeach()
list(APPEND _sample_pkg_config_dirs /usr/x86_64-w64-mingw32/lib/pkgconfig)
string(JOIN ":" _sample_pkg_config_libdir ${_sample_pkg_config_dirs})
set(ENV{PKG_CONFIG_LIBDIR} "${_sample_pkg_config_libdir}")
set(ENV{PKG_CONFIG_PATH} "")
