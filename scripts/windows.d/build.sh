# Sourced by scripts/windows: the build step, the program, the maker's tools and the window-free tests for Windows.

# The hand-out: its tool, the unpacker inside the customers' setup program and that generic setup
# program itself (makensis).
programs=(sample-request sample-request-mail sample-request-encipher sample-request-check
    sample-request-collect sample-request-desk sample-request-handout sample-request-unpack
    sample-request-customer-setup)

# The programs and the tests labelled window-free (tests/CMakeLists.txt; the form's tests need a
# real window system and stay on Linux), configured by CMakePresets.json's windows-cross preset
# (toolchain, prefixes, warnings as errors, Wine as the emulator for ctest) into build-windows/.
# Only those are built, and only the programs are packed (the preset does not make the package
# build everything). Each test is named after its target, so the tests step's
# `ctest -L window-free` finds every one it runs built.
build_program() {
    (cd "$root" && cmake --preset windows-cross)
    local known tests=() targets=()
    known=$(cmake --build "$out" --target help)
    mapfile -t tests < <(cd "$out" && ctest -L window-free -N | sed -n 's/^ *Test *#[0-9]*: //p')
    ((${#tests[@]})) || { echo "No test labelled window-free in $out"; return 1; }
    for target in "${programs[@]}" "${tests[@]}"; do
        if grep -q "^$target:" <<< "$known"; then
            targets+=(--target "$target")
        else
            echo "No target $target in this tree: skipped."
        fi
    done
    nice -n 10 cmake --build "$out" --parallel "$jobs" "${targets[@]}"
}
