# Sourced by scripts/windows: the pack step. CPack (cmake/Packaging.cmake) makes the maker's kit
# (a zip and a setup program), the portable zip and the setup program from the build tree's
# install rules; with --ship DIR the maker's config.xml, mail.ini and caFile go into the zip and
# the setup program, once the check tool from the kit has passed DIR.

# The check's steps that need the mail server; --offline lets their ✗ through.
server_steps=(服务器 登录 测试邮件)

# check_maker_folder <folder> <kit folder>: sample-request-check.exe from the unpacked kit on the
# maker's folder, under Wine. Every line is shown; a ✗ stops the packing, unless it is one of the
# server's steps and --offline was given.
check_maker_folder() {
    local folder=$1 kit=$2 output="$logs/check-$(basename "$1").txt" status=0
    (unset WINEPATH; exec "${chinese_windows[@]}" wine "$kit/sample-request-check.exe" \
        "$(to_windows_path "$folder")") 2> /dev/null | tr -d '\r' > "$output" || status=$?
    say "sample-request-check on $folder (exit status $status):"
    sed 's/^/    /' "$output" | tee -a "$logs/summary.txt" >&3
    ((status == 0)) && return 0
    local line step blocking=0
    while IFS= read -r line; do
        [[ $line == "✗ "* ]] || continue
        step=${line#✗ }
        step=${step%%：*}
        if $offline && [[ " ${server_steps[*]} " == *" $step "* ]]; then
            say "    (--offline: the server's ✗ does not stop the packing)"
        else
            blocking=1
        fi
    done < "$output"
    if ((blocking || status != 1)); then
        say "The maker's folder $folder did not pass the check: nothing was packed."
        return 1
    fi
}

# make_packages <output folder> [<maker's folder>]: the kit (zip and setup program), then (after
# the check of the maker's folder) the zip and the setup program, into <output folder>.
make_packages() {
    local destination=$1 ship=${2-} version kit_name
    version=$(project_version)
    kit_name="sample-request-$version-maker-win64"
    mkdir -p "$destination"
    rm -f "$destination"/sample-request-*.zip "$destination"/sample-request-*-setup.exe
    (cd "$out" && cpack -D CPACK_SAMPLE_MAKER_KIT=ON -B "$destination") || return 1
    if [[ -n $ship ]]; then
        rm -rf "$destination/kit"
        unzip -q "$destination/$kit_name.zip" -d "$destination/kit"
        # Explicitly: a caller may test this function's status, where errexit does not hold.
        check_maker_folder "$ship" "$destination/kit/$kit_name" || return 1
    fi
    (cd "$out" && SAMPLE_SHIP_DIR=$ship cpack -B "$destination") || return 1
    rm -rf "$destination/_CPack_Packages"
}

pack() {
    trap cleanup EXIT
    fresh_wine
    if [[ -z ${SAMPLE_SIGN_PKCS12-} ]]; then
        say "No code-signing certificate (SAMPLE_SIGN_PKCS12 is not set): nothing is signed."
    fi
    make_packages "$out" "$ship_dir"
    local version file
    version=$(project_version)
    for file in "sample-request-$version-setup.exe" "sample-request-$version-win64.zip" \
        "sample-request-$version-maker-win64.zip" "sample-request-$version-maker-setup.exe"; do
        say "$(stat -c %s "$out/$file" |
            awk -v name="$file" '{ printf "%-42s %10d bytes (%.1f MB)", name, $1, $1 / 1048576 }')"
    done
    if [[ -n $ship_dir ]]; then
        say "The zip and the setup program carry config.xml and mail.ini from $ship_dir."
    fi
}
