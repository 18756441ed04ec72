# Sourced by scripts/windows: the qtcharts step, Qt Charts for Windows into the cache's Qt, where
# the desk's find_package(Qt6 COMPONENTS Charts) finds it beside Qt base.

qtcharts_options=(
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
)

build_qtcharts() {
    local source stamp stamp_file="$qt_prefix/.qtcharts-built-by-scripts-windows"
    source=$(source_dir qt6-charts)
    [[ -n $source ]] || { echo "No source package qt6-charts in $cache/src (the sources step)"; return 1; }
    [[ -f "$qt_prefix/.built-by-scripts-windows" ]] || { echo "No Qt for Windows in $qt_prefix (the qt step)"; return 1; }
    # The stamp lives in Qt's prefix, which the qt step empties when it builds Qt again: Qt Charts
    # is then built again against it.
    stamp="$(basename "$source") ${qtcharts_options[*]}"
    if [[ -f $stamp_file ]] && [[ $(cat "$stamp_file") == "$stamp" ]]; then
        echo "Qt Charts for Windows is in $qt_prefix already ($(basename "$source"))."
        return
    fi
    mkdir -p "$cache/build/qtcharts"
    # Qt's own toolchain file for a module of it: Qt's prefix, and the mingw-w64 toolchain file
    # it was built with, chain-loaded.
    nice -n 10 cmake -G Ninja -S "$source" -B "$cache/build/qtcharts" \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qtcharts_options[@]}"
    nice -n 10 cmake --build "$cache/build/qtcharts" --parallel "$jobs"
    cmake --install "$cache/build/qtcharts"
    [[ -f "$qt_prefix/bin/Qt6Charts.dll" ]] || { echo "Qt Charts installed no Qt6Charts.dll"; return 1; }
    echo "$stamp" > "$stamp_file"
}
