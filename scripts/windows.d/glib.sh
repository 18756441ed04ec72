# Sourced by scripts/windows: the glib step, GLib for Windows (DLLs) and what it stands on (libffi,
# pcre2 and gettext's libintl, static; zlib from Debian's libz-mingw-w64-dev), into the cache.
# GLib's meson would fetch its wraps for whatever it misses: here nothing is missing, and
# --wrap-mode=nodownload makes a miss an error rather than a download.

meson_cross_file="$cache/meson-mingw-w64-x86_64.ini"

write_meson_cross_file() {
    local libdirs
    libdirs=$(sed "s/^/'/; s/:/', '/g; s/$/'/" <<< "$cross_pkg_config_libdir")
    # meson 1.0 spells the key pkgconfig; it probes libintl with the C++ compiler, so both
    # compilers get the prefix's headers.
    cat > "$meson_cross_file" <<CROSS
[binaries]
c = '$triplet-gcc-posix'
cpp = '$triplet-g++-posix'
ar = '$triplet-ar'
strip = '$triplet-strip'
windres = '$triplet-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = [$libdirs]

[built-in options]
c_args = ['-I$prefix/include']
cpp_args = ['-I$prefix/include']
c_link_args = ['-L$prefix/lib']
cpp_link_args = ['-L$prefix/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
}

build_libffi() {
    local source copy
    source=$(source_dir libffi)
    up_to_date libffi "$(basename "$source")" && return
    copy=$(build_copy "$source" libffi)
    (
        cd "$copy"
        cross_environment
        ./configure --host=$triplet --prefix="$prefix" --disable-shared --enable-static \
            --disable-docs --disable-multi-os-directory
        nice -n 10 make -j"$jobs"
        make install
    )
    mark_built libffi "$(basename "$source")"
}

build_pcre2() {
    local source
    source=$(source_dir pcre2)
    up_to_date pcre2 "$(basename "$source")" && return
    # Its CMake build: the autotools one fails linking pcre2posix_test statically.
    nice -n 10 cmake -G Ninja -S "$source" -B "$cache/build/pcre2" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF \
        -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF -DPCRE2_SUPPORT_LIBZ=OFF \
        -DPCRE2_SUPPORT_LIBEDIT=OFF -DPCRE2_SUPPORT_LIBREADLINE=OFF
    nice -n 10 cmake --build "$cache/build/pcre2" --parallel "$jobs"
    cmake --install "$cache/build/pcre2"
    mark_built pcre2 "$(basename "$source")"
}

# Only gettext's runtime library: GLib translates its own messages through it.
build_libintl() {
    local source folder
    source=$(source_dir gettext)
    up_to_date libintl "$(basename "$source")" && return
    # Outside the source tree: gettext-runtime's configure reaches into ../build-aux. Without
    # iconv, whatever the prefix holds: the gmime step's libiconv would otherwise be found on a
    # second run, and GLib's probe of libintl does not link it.
    folder=$(empty_build_folder libintl)
    (
        cd "$folder"
        cross_environment
        "$source/gettext-runtime/configure" --host=$triplet --prefix="$prefix" \
            --disable-shared --enable-static --disable-java --disable-csharp \
            --disable-libasprintf --disable-c++ --without-libiconv-prefix --disable-rpath \
            am_cv_func_iconv=no
        nice -n 10 make -j"$jobs" -C intl
        make -C intl install
    )
    mark_built libintl "$(basename "$source")"
}

build_glib() {
    local source stamp
    source=$(source_dir glib2.0)
    stamp="$(basename "$source") $(basename "$(source_dir libffi)") $(basename "$(source_dir pcre2)") $(basename "$(source_dir gettext)")"
    build_libffi
    build_pcre2
    build_libintl
    up_to_date glib "$stamp" && return
    write_meson_cross_file
    rm -rf "$cache/build/glib"
    nice -n 10 meson setup "$cache/build/glib" "$source" --cross-file "$meson_cross_file" \
        --prefix "$prefix" --libdir lib --buildtype release --default-library shared \
        --wrap-mode nodownload -Dtests=false -Dinstalled_tests=false -Dlibmount=disabled \
        -Dselinux=disabled -Dxattr=false -Dman=false -Dgtk_doc=false -Dnls=enabled
    nice -n 10 meson compile -C "$cache/build/glib" -j "$jobs"
    meson install -C "$cache/build/glib"
    mark_built glib "$stamp"
}
