# Sourced by scripts/windows: the tests step, the tests labelled window-free (the build step built
# them) under Wine.

run_tests() {
    trap cleanup EXIT
    fresh_wine
    export_winepath
    start_ready "$logs/host-bridge.out" /usr/bin/python3 \
        "$root/tests/support/host/host_bridge.py" --prefix "$WINEPREFIX"
    export SAMPLE_HOST_BRIDGE=$ready
    # Wine hands no QT_ variable to Windows programs, but gives WINEQT_X to them as QT_X. Qt Test
    # writes to the debugger rather than to a standard output without a console, unless told.
    export WINEQT_FORCE_STDERR_LOGGING=1
    # The desk and the collect tool turn Qt's regular-expression JIT off for themselves with MinGW
    # (maker/run/RegularExpressionJit.h): its thread's stack crashed a reading's thread as it
    # ended. The tests run those threads without the programs' main, so they are told the same.
    export WINEQT_ENABLE_REGEXP_JIT=0
    cd "$out"
    local result=0
    ctest --output-on-failure --timeout 900 -L window-free > "$logs/ctest.txt" 2>&1 || result=$?
    cat "$logs/ctest.txt"
    say "Window-free tests under Wine: $(grep -E 'tests passed|tests failed' "$logs/ctest.txt")"
    return "$result"
}
