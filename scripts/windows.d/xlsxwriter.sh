# Sourced by scripts/windows: the xlsxwriter step, a static libxlsxwriter for Windows (its own
# minizip, zlib from Debian's libz-mingw-w64-dev), into the cache. Without its own MD5, which
# only tells images apart (the table has none) and whose MD5_* names clash with static OpenSSL's.

build_xlsxwriter() {
    local source
    source=$(source_dir libxlsxwriter)
    up_to_date xlsxwriter "$(basename "$source") no-md5" && return
    rm -rf "$cache/build/xlsxwriter"
    nice -n 10 cmake -G Ninja -S "$source" -B "$cache/build/xlsxwriter" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF \
        -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_NO_MD5=ON
    nice -n 10 cmake --build "$cache/build/xlsxwriter" --parallel "$jobs"
    cmake --install "$cache/build/xlsxwriter"
    mark_built xlsxwriter "$(basename "$source") no-md5"
}
