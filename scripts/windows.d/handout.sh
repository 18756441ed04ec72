# Sourced by scripts/windows: the handout step, the maker's hand-out end to end under Wine in
# Simplified Chinese, as the desk's “生成安装程序…” does it on the maker's Windows (the kit's
# sample-request-handout.exe runs the same library): a maker's folder handed out from the kit
# into a folder with Chinese characters and a space, the setup program installed silently into
# another such folder with exactly the maker's config.xml, mail.ini and caFile and the
# revision in its uninstall entry, a request from the installed program through the local sink
# with the maker's settings, a newer hand-out over it with the new lists, the silent uninstall
# leaving nothing of ours; then the same signed with a certificate made for the test, checked
# with osslsigncode verify on Linux. Sizes and times go into the summary.

handout_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\sample-request'

handout_entry_value() {
    "${chinese_windows[@]}" wine reg query "$handout_key" 2> /dev/null | iconv -f gbk -t utf-8 |
        tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# hand_out <kit> <maker's folder> <output folder> [arguments...]: the kit's hand-out under Wine,
# timed; its lines in the log, the setup program's path in $handed_out.
handed_out=
hand_out() {
    local kit=$1 maker=$2 output=$3 begin
    shift 3
    begin=$(date +%s%N)
    "${chinese_windows[@]}" wine "$kit/sample-request-handout.exe" "$@" \
        -o "$(to_windows_path "$output")" "$(to_windows_path "$maker")" 2> /dev/null |
        tr -d '\r' > "$logs/handout-last.txt" || true
    local seconds
    seconds=$(awk -v begin="$begin" -v end="$(date +%s%N)" 'BEGIN { print (end - begin) / 1e9 }')
    cat "$logs/handout-last.txt" >> "$logs/handout-runs.txt"
    handed_out=$(ls -t "$output"/sample-request-*-setup.exe 2> /dev/null | head -n 1)
    [[ -n $handed_out ]] || { echo "The hand-out made no setup program:"; cat "$logs/handout-last.txt"; return 1; }
    say "$(awk -v name="$(basename "$handed_out")" -v bytes="$(stat -c %s "$handed_out")" \
        -v seconds="$seconds" -v inside="$(grep -o '用时 [0-9.]* 秒' "$logs/handout-last.txt")" \
        'BEGIN { printf "Hand-out under Wine: %s, %d bytes (%.1f MB), in %.1f s with Wine'"'"'s start (%s inside)", name, bytes, bytes / 1048576, seconds, inside }')"
}

# expect_installed <folder> <Windows folder> <maker's folder> <kit> <version>: the program's
# files, the maker's settings byte for byte, the uninstaller and its list; the uninstall entry
# with the revision.
expect_installed() {
    local folder=$1 folder_windows=$2 maker=$3 kit=$4 version=$5 name
    [[ -f "$folder/sample-request.exe" ]] ||
        { echo "Nothing installed in $folder"; cat "$logs/setup-silent.out"; return 1; }
    if ! diff <( (files_of "$kit/customer"; printf '%s\n' config.xml mail.ini ca.pem Uninstall.exe \
        Uninstall.lst) | LC_ALL=C sort) <(files_of "$folder"); then
        echo "The installed files are not the kit's program with the maker's settings (above)"
        return 1
    fi
    for name in config.xml mail.ini ca.pem; do
        cmp -s "$maker/$name" "$folder/$name" || { echo "The installed $name is not the maker's"; return 1; }
    done
    local shown
    shown=$(handout_entry_value DisplayVersion)
    [[ $shown == "$version" ]] || { echo "DisplayVersion is “$shown”, not “$version”"; return 1; }
    say "Installed silently (setup /S /D=$folder_windows): $(files_of "$folder" | wc -l) files; config.xml, mail.ini and ca.pem are the maker's; DisplayVersion $shown"
}

# uninstall_handed_out <folder>: the uninstall entry's quiet uninstaller, run; nothing of ours
# left in <folder>, the registry or the shortcuts.
uninstall_handed_out() {
    local folder=$1
    local quiet program
    quiet=$(handout_entry_value QuietUninstallString)
    [[ $quiet == '"'*'" /S' ]] || { echo "QuietUninstallString is “$quiet”"; return 1; }
    program=${quiet#\"}
    program=${program%%\"*}
    "${chinese_windows[@]}" wine "$program" /S > "$logs/uninstall-handout.out" 2>&1
    wineserver -w
    if [[ -e $folder ]]; then
        echo "Left behind by the uninstaller:"
        files_of "$folder"
        return 1
    fi
    "${chinese_windows[@]}" wine reg query "$handout_key" > /dev/null 2>&1 &&
        { echo "The uninstall entry is still there"; return 1; }
    local link
    while read -r link; do
        [[ ! -e $link ]] || { echo "Shortcut left: $link"; return 1; }
    done < <(shortcuts)
    say "Uninstalled silently: no file, folder, shortcut or uninstall entry of ours left"
}

try_handout() {
    trap cleanup EXIT
    unset WINEPATH # only what the kit and the setup program hold
    local version dir="$out/handout" kit
    version=$(project_version)
    kit=$(unpacked_kit "$dir" sample-request-handout.exe customer-setup/setup.exe)

    fresh_wine
    start_display
    "${chinese_windows[@]}" wine reg delete "$handout_key" /f > /dev/null 2>&1 || true
    local folder_windows='C:\发布 测试\Norvane 样品申请'
    local folder="$WINEPREFIX/drive_c/发布 测试/Norvane 样品申请"
    rm -rf "$WINEPREFIX/drive_c/发布 测试"
    local outbox="$dir/outbox"
    start_sink "$outbox"

    # 1. Unsigned, from the kit as the maker has it, into an output folder named in Chinese.
    local maker="$dir/maker" output="$dir/安装程序 输出"
    make_maker_folder "$maker" "$kit"
    hand_out "$kit" "$maker" "$output"
    grep -q '没有指定代码签名证书' "$logs/handout-last.txt" ||
        { echo "The unsigned hand-out did not say that nothing is signed"; return 1; }
    say "    $(grep '没有指定代码签名证书' "$logs/handout-last.txt")"
    [[ -f "$output/sample-request-$version-r1-win64.zip" ]] || { echo "No portable zip"; return 1; }
    install_silently "$handed_out" "$folder_windows"
    expect_installed "$folder" "$folder_windows" "$maker" "$kit" "$version-r1"
    send_request "$folder" handout "$outbox"

    # 2. The maker changes a list and hands out again: revision 2 over revision 1.
    sed -i 's/<CBB_MODEL items="/<CBB_MODEL items="新型号-r2|/' "$maker/config.xml"
    grep -q '新型号-r2' "$maker/config.xml" || { echo "The test could not change the model list"; return 1; }
    hand_out "$kit" "$maker" "$output"
    [[ $(basename "$handed_out") == "sample-request-$version-r2-setup.exe" ]] ||
        { echo "The second hand-out is $(basename "$handed_out")"; return 1; }
    install_silently "$handed_out" "$folder_windows"
    expect_installed "$folder" "$folder_windows" "$maker" "$kit" "$version-r2"
    say "The newer hand-out, installed over the older one, carries the new model list"

    # 3. Uninstalled: nothing of ours left.
    uninstall_handed_out "$folder"

    # 4. Signed with the maker's certificate (one made for the test), its password from the
    # environment as a script gives it; the desk asks or reads the credential store.
    if [[ ! -f "$prefix/lib/libosslsigncode.a" ]]; then
        say "The kit's hand-out was built without osslsigncode (no OpenSSL for Windows): the signed hand-out is not tried"
        return
    fi
    local signing="$dir/signing"
    mkdir -p "$signing"
    openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Norvane test code signing" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
        -keyout "$signing/key.pem" -out "$signing/certificate.pem" 2> /dev/null
    local SAMPLE_SIGN_PASSWORD
    SAMPLE_SIGN_PASSWORD=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    export SAMPLE_SIGN_PASSWORD
    openssl pkcs12 -export -in "$signing/certificate.pem" -inkey "$signing/key.pem" \
        -out "$signing/证书 文件.p12" -passout env:SAMPLE_SIGN_PASSWORD
    rm "$signing/key.pem"
    local signed_output="$dir/签名 输出" stamping=() tsa_check=()
    # A time-stamp server of the test's own on loopback, where osslsigncode has libcurl.
    if [[ -f "$prefix/lib/libcurl.a" ]]; then
        start_ready "$logs/timestamp-server.out" python3 "$root/tests/support/timestamp_server.py" \
            "$signing/authority"
        stamping=(--timestamp "http://127.0.0.1:$ready")
        tsa_check=(-TSA-CAfile "$signing/authority/tsa.pem")
    fi
    hand_out "$kit" "$maker" "$signed_output" --pkcs12 "$(to_windows_path "$signing/证书 文件.p12")" \
        "${stamping[@]}"
    local signed_folder_windows='C:\签名 测试\Norvane 样品申请'
    local signed_folder="$WINEPREFIX/drive_c/签名 测试/Norvane 样品申请"
    rm -rf "$WINEPREFIX/drive_c/签名 测试"
    install_silently "$handed_out" "$signed_folder_windows"
    expect_installed "$signed_folder" "$signed_folder_windows" "$maker" "$kit" "$version-r3"
    local file verify
    for file in "$handed_out" "$signed_folder/Uninstall.exe" "$signed_folder/sample-request.exe" \
        "$signed_folder/sample-request-mail.dll"; do
        verify="$logs/verify-handout-$(basename "$file").txt"
        if ! osslsigncode verify -CAfile "$signing/certificate.pem" "${tsa_check[@]}" -in "$file" \
            > "$verify" 2>&1; then
            cat "$verify"
            echo "osslsigncode verify failed for $file"
            return 1
        fi
        say "osslsigncode verify -CAfile certificate.pem ${tsa_check[*]:+-TSA-CAfile tsa.pem }-in $(basename "$file") (signed by the hand-out under Wine): $(grep -c '^Signature verification: ok' "$verify") signature ok$(grep -q 'Timestamp Server Signature verification: ok' "$verify" && echo ", time stamp ok")"
    done
    if osslsigncode verify -CAfile "$signing/certificate.pem" -in "$signed_folder/Qt6Core.dll" > /dev/null 2>&1; then
        echo "Qt6Core.dll carries the maker's signature: only our own files are signed"
        return 1
    fi
    "${chinese_windows[@]}" wine "$signed_folder/Uninstall.exe" /S > /dev/null 2>&1
    wineserver -w
    [[ ! -e $signed_folder ]] || { echo "The signed setup program's uninstaller left files"; return 1; }
    if grep -rqF "$SAMPLE_SIGN_PASSWORD" "$logs" "$dir" --exclude='*.p12'; then
        echo "The certificate's password appears in a log or a file of the hand-out"
        return 1
    fi
    say "The signed setup program installed and uninstalled cleanly; the certificate's password appears in no log and no file"
}
