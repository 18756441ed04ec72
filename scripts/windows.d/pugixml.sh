# Sourced by scripts/windows: the pugixml step, a static pugixml for Windows, into the cache.

build_pugixml() {
    local source
    source=$(source_dir pugixml)
    if [[ -f "$prefix/.pugixml-built-by-scripts-windows" ]] &&
        [[ $(cat "$prefix/.pugixml-built-by-scripts-windows") == "$(basename "$source")" ]]; then
        echo "pugixml for Windows is in $prefix already ($(basename "$source"))."
        return
    fi
    # Static: one DLL fewer to ship.
    nice -n 10 cmake -G Ninja -S "$source" -B "$cache/build/pugixml" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
    nice -n 10 cmake --build "$cache/build/pugixml" --parallel "$jobs"
    cmake --install "$cache/build/pugixml"
    basename "$source" > "$prefix/.pugixml-built-by-scripts-windows"
}

