# Sourced by scripts/windows: the build step, the program, the maker's tools and the window-free tests for Windows.

# The window-free tests; the form's tests need a real window system and stay on Linux.
window_free_tests=(tst_charset tst_settings tst_unencryptstring tst_mailsettingsfile
    tst_smtpdialogue tst_mailheaders tst_maildelivery tst_deliverymodule tst_check tst_draft)
programs=(sample-request sample-request-mail sample-request-encipher sample-request-check)

# The window-free tests and the programs, configured by CMakePresets.json's windows-cross preset
# (toolchain, prefixes, warnings as errors, Wine as the emulator for ctest) into build-windows/.
# Only what is listed is built, and only that is packed (the preset does not make the package
# build everything).
build_program() {
    (cd "$root" && cmake --preset windows-cross)
    local known targets=()
    known=$(cmake --build "$out" --target help)
    for target in "${programs[@]}" "${window_free_tests[@]}"; do
        if grep -q "^$target:" <<< "$known"; then
            targets+=(--target "$target")
        else
            echo "No target $target in this tree: skipped."
        fi
    done
    nice -n 10 cmake --build "$out" --parallel "$jobs" "${targets[@]}"
}
