# Sourced by scripts/windows: the sign step, signing tried with a certificate made for the test.
# A self-signed code-signing certificate from openssl, its password in the environment as a
# maker's would be; the packages made with it into build-windows/signing/; osslsigncode verify
# against that certificate for the program, the setup program and the uninstaller (taken from a
# silent installation); and the password in no log.

try_signing() {
    trap cleanup EXIT
    unset WINEPATH
    local dir="$out/signing" version
    version=$(project_version)
    rm -rf "$dir"
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Norvane test code signing" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
        -keyout "$dir/key.pem" -out "$dir/certificate.pem" 2> /dev/null
    SAMPLE_SIGN_PASSWORD=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
    export SAMPLE_SIGN_PASSWORD SAMPLE_SIGN_PKCS12="$dir/certificate.p12"
    openssl pkcs12 -export -in "$dir/certificate.pem" -inkey "$dir/key.pem" \
        -out "$SAMPLE_SIGN_PKCS12" -passout env:SAMPLE_SIGN_PASSWORD
    rm "$dir/key.pem"
    (cd "$out" && cpack -B "$dir") > "$logs/sign-cpack.out" 2>&1 ||
        { cat "$logs/sign-cpack.out"; return 1; }
    say "Signed with a test certificate: $(grep -c '^Signed ' "$logs/sign-cpack.out") files signed while packing (zip and setup program); makensis signed the setup program and its uninstaller"

    fresh_wine
    start_display
    local folder_windows='C:\signing test' folder="$WINEPREFIX/drive_c/signing test"
    rm -rf "$folder"
    install_silently "$dir/sample-request-$version-setup.exe" "$folder_windows"
    local file verify
    for file in "$folder/sample-request.exe" "$folder/sample-request-mail.dll" \
        "$dir/sample-request-$version-setup.exe" "$folder/Uninstall.exe"; do
        verify="$logs/verify-$(basename "$file").txt"
        if ! osslsigncode verify -CAfile "$dir/certificate.pem" -in "$file" > "$verify" 2>&1; then
            cat "$verify"
            echo "osslsigncode verify failed for $file"
            return 1
        fi
        say "osslsigncode verify -CAfile certificate.pem -in $(basename "$file"):"
        grep -E 'Subject:|Signature verification|Number of verified|^Succeeded|^Failed' "$verify" |
            sed 's/^[[:space:]]*/    /' | tee -a "$logs/summary.txt" >&3
    done
    "${chinese_windows[@]}" wine "$folder/Uninstall.exe" /S > /dev/null 2>&1
    wineserver -w
    if grep -rqF "$SAMPLE_SIGN_PASSWORD" "$logs" "$dir" --exclude=certificate.p12; then
        echo "The certificate's password appears in a log"
        return 1
    fi
    say "The certificate's password appears in no log and no file of the packing."
}
