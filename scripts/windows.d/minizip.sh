# Sourced by scripts/windows: the minizip step, zlib's minizip for Windows (Debian's source
# package minizip, against libz-mingw-w64-dev), static, into the cache: the hand-out writes the
# portable zip and the setup program's payload with it, and the unpacker inside the setup
# program reads the payload back.

minizip_files=(ioapi zip unzip iowin32)

build_minizip() {
    local source
    source=$(fetched_source minizip)
    if built_already minizip "$(basename "$source")"; then
        echo "minizip for Windows is in $prefix already ($(basename "$source"))."
        return
    fi
    local build="$cache/build/minizip" name objects=()
    rm -rf "$build"
    mkdir -p "$build" "$prefix/lib" "$prefix/include/minizip" "$prefix/lib/pkgconfig"
    for name in "${minizip_files[@]}"; do
        nice -n 10 $triplet-gcc-posix -O2 -c "$source/$name.c" -o "$build/$name.o"
        objects+=("$build/$name.o")
        cp "$source/$name.h" "$prefix/include/minizip/"
    done
    cp "$source/crypt.h" "$prefix/include/minizip/" 2> /dev/null || true
    rm -f "$prefix/lib/libminizip.a"
    $triplet-ar rcs "$prefix/lib/libminizip.a" "${objects[@]}"
    # zlib is libz-mingw-w64-dev's, in the toolchain's own folders.
    cat > "$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: minizip
Description: zip and unzip with zlib (Debian's source package minizip)
Version: $(basename "$source" | sed 's/^minizip-//')
Libs: -L\${libdir} -lminizip -lz
Cflags: -I\${includedir}
PC
    mark_built minizip "$(basename "$source")"
    echo "minizip for Windows: $prefix/lib/libminizip.a"
}
