# Sourced by scripts/windows: the install step, the packages as a customer and an IT department
# use them, under Wine in Simplified Chinese: the setup program silently into a folder whose path
# holds Chinese characters and a space, its uninstall entry and shortcuts, the setup program of a
# maker's folder (--ship) over it, a request from the installed program, the silent uninstall,
# the same request from the unpacked zip, the maker's kit's setup program (its Start-menu entry
# and uninstall entry, then removed), and the wizard itself on the screen.

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\sample-request'
install_folder_windows='C:\测试 目录\Norvane 样品申请'
install_folder="$WINEPREFIX/drive_c/测试 目录/Norvane 样品申请"
product=Norvane-样品申请

# The uninstall entry as `reg query` shows it (Wine's console speaks GBK here).
uninstall_entry() {
    "${chinese_windows[@]}" wine reg query "$uninstall_key" 2> /dev/null | iconv -f gbk -t utf-8 |
        tr -d '\r' | sed '/^$/d'
}

has_uninstall_entry() {
    "${chinese_windows[@]}" wine reg query "$uninstall_key" > /dev/null 2>&1
}

uninstall_value() {
    uninstall_entry | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# shortcuts [<name>]: where the setup program puts its Start-menu and desktop shortcuts.
shortcuts() {
    local user name=${1:-$product}
    for user in "$WINEPREFIX"/drive_c/users/*/; do
        user=${user%/}
        [[ $(basename "$user") == Public ]] && continue
        printf '%s\n' "$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name.lnk" \
            "$user/Desktop/$name.lnk"
    done
}

# install_silently <setup program> <Windows folder>: as an IT department does, from a command
# prompt: setup /S /D=folder (NSIS wants /D= last and unquoted, spaces and all).
install_silently() {
    local setup=$1 folder=$2 copy="$WINEPREFIX/drive_c/setup-under-test"
    rm -rf "$copy"
    mkdir -p "$copy"
    cp "$setup" "$copy/"
    "${chinese_windows[@]}" wine cmd /c "C:\\setup-under-test\\$(basename "$setup") /S /D=$folder" \
        > "$logs/setup-silent.out" 2>&1
    wineserver -w
    rm -rf "$copy"
}

# uninstall_silently: the entry's QuietUninstallString, as an IT department runs it.
uninstall_silently() {
    local quiet
    quiet=$(uninstall_value QuietUninstallString)
    [[ $quiet == '"'*'" /S' ]] || { echo "QuietUninstallString is “$quiet”"; return 1; }
    local program=${quiet#\"}
    program=${program%%\"*}
    "${chinese_windows[@]}" wine "$program" /S > "$logs/uninstall-silent.out" 2>&1
    wineserver -w
}

# files_of <folder>: the files in a folder, relative, sorted.
files_of() {
    (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# A maker's folder as the maker would hand it to --ship: the shipped config.xml with a line of the
# maker's own, a mail.ini for the local sink enciphered by the kit's tool, and a certificate file
# that caFile names.
make_maker_folder() {
    local folder=$1 kit=$2
    rm -rf "$folder"
    mkdir -p "$folder"
    sed '0,/?>/s//?>\n<!-- 制作者自己的设置（--ship 的测试） -->/' "$root/resources/config.xml" \
        > "$folder/config.xml"
    write_sink_mail_ini "$folder/mail.ini" "$mail_sink_port" \
        "${chinese_windows[@]}" wine "$kit/sample-request-encipher.exe"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -subj "/CN=maker's mail server" -keyout "$folder.key.pem" -out "$folder/ca.pem" 2> /dev/null
    rm -f "$folder.key.pem"
    sed -i 's/^caFile=$/caFile=ca.pem/' "$folder/mail.ini"
}

try_setup() {
    trap cleanup EXIT
    unset WINEPATH # only what the packages hold
    local version
    version=$(project_version)
    local setup="$out/sample-request-$version-setup.exe" zip="$out/sample-request-$version-win64.zip"
    local kit_zip="$out/sample-request-$version-maker-win64.zip" trial="$out/trial"
    local outbox="$out/outbox-install"
    rm -rf "$trial" "$outbox"
    mkdir -p "$trial"
    unzip -q "$zip" -d "$trial/zip"
    unzip -q "$kit_zip" -d "$trial/kit"
    local unpacked="$trial/zip/sample-request-$version-win64"
    local kit="$trial/kit/sample-request-$version-maker-win64"

    # The display first: Wine's desktop starts with the first Windows program and keeps the
    # display it found.
    fresh_wine
    start_display
    # What an earlier run may have left.
    "${chinese_windows[@]}" wine reg delete "$uninstall_key" /f > /dev/null 2>&1 || true
    rm -rf "$WINEPREFIX/drive_c/测试 目录"
    local link
    while read -r link; do rm -f "$link"; done < <(shortcuts)

    start_sink "$outbox"

    # 1. The setup program with the example settings, silently, into the Chinese folder.
    install_silently "$setup" "$install_folder_windows"
    [[ -f "$install_folder/sample-request.exe" ]] ||
        { echo "Nothing installed in $install_folder"; cat "$logs/setup-silent.out"; return 1; }
    if ! diff <(files_of "$unpacked") <(files_of "$install_folder" | grep -vx Uninstall.exe); then
        echo "The installed files differ from the zip's (above)"
        return 1
    fi
    local file
    # The zip and the setup program are packed from installs of their own, and stripping stamps
    # each executable with its time: those are compared by size, the rest byte for byte.
    while read -r file; do
        if [[ $file == *.dll || $file == *.exe ]]; then
            [[ $(stat -c %s "$unpacked/$file") == $(stat -c %s "$install_folder/$file") ]]
        else
            cmp -s "$unpacked/$file" "$install_folder/$file"
        fi || { echo "$file differs from the zip's"; return 1; }
    done < <(files_of "$unpacked")
    say "Installed silently (setup /S /D=$install_folder_windows): $(files_of "$install_folder" | wc -l) files, the zip's and Uninstall.exe"
    say "Uninstall entry (wine reg query $uninstall_key):"
    uninstall_entry | sed 's/^/    /' | tee -a "$logs/summary.txt" >&3
    local expected
    for expected in "DisplayName=$product" "DisplayVersion=$version" "Publisher=Norvane" \
        "InstallLocation=$install_folder_windows" "DisplayIcon=$install_folder_windows\\sample-request.exe,0" \
        "UninstallString=\"$install_folder_windows\\Uninstall.exe\"" \
        "QuietUninstallString=\"$install_folder_windows\\Uninstall.exe\" /S" \
        "NoModify=0x1" "NoRepair=0x1"; do
        [[ $(uninstall_value "${expected%%=*}") == "${expected#*=}" ]] ||
            { echo "Uninstall entry: ${expected%%=*} is not “${expected#*=}”"; return 1; }
    done
    (($(uninstall_value EstimatedSize) > 1000)) || { echo "EstimatedSize is not in KB"; return 1; }
    while read -r link; do
        [[ -f $link ]] || { echo "No shortcut $link"; return 1; }
        say "Shortcut: ${link#"$WINEPREFIX/"}"
    done < <(shortcuts)

    # 2. A maker's folder: a ✗ stops the packing and shows the check's lines, which point to the
    # kit's guide; a folder that passes goes into a setup program of its own, installed over the
    # first.
    local maker="$trial/maker" broken="$trial/maker-broken" shipped="$trial/shipped"
    make_maker_folder "$maker" "$kit"
    cp -r "$maker" "$broken"
    sed -i '/^host=/d' "$broken/mail.ini"
    if (make_packages "$trial/refused" "$broken") > "$logs/ship-refused.out" 2>&1; then
        echo "--ship packed a folder whose mail.ini lacks host"
        return 1
    fi
    grep -q '^✗ mail.ini：.*使用说明.txt' "$logs/check-maker-broken.txt" ||
        { echo "The check's ✗ for mail.ini does not point to 使用说明.txt"; return 1; }
    say "--ship refused a maker's folder without host= (the check's ✗ names 使用说明.txt); nothing was packed: $(ls "$trial/refused"/*setup.exe 2> /dev/null | wc -l) setup programs"
    make_packages "$shipped" "$maker"
    install_silently "$shipped/sample-request-$version-setup.exe" "$install_folder_windows"
    for file in config.xml mail.ini ca.pem; do
        cmp -s "$maker/$file" "$install_folder/$file" ||
            { echo "The installed $file is not the maker's"; return 1; }
    done
    say "The --ship setup program, installed over the first: config.xml, mail.ini and ca.pem are the maker's"

    # 3. The installed program sends a request; its config.xml records the send.
    send_request "$install_folder" installed "$outbox"

    # 4. The silent uninstall: nothing of ours stays, a file of the user's does.
    echo "notes" > "$install_folder/用户自己的文件.txt"
    uninstall_silently
    local left=0
    while read -r file; do
        [[ -e "$install_folder/$file" ]] && { echo "Left behind: $file"; left=1; }
    done < <(files_of "$unpacked"; echo ca.pem; echo Uninstall.exe)
    ((left == 0)) || return 1
    [[ -f "$install_folder/用户自己的文件.txt" ]] || { echo "The user's own file was removed"; return 1; }
    while read -r link; do
        [[ ! -e $link ]] || { echo "Shortcut left: $link"; return 1; }
    done < <(shortcuts)
    if has_uninstall_entry; then
        echo "The uninstall entry is still there:"
        uninstall_entry
        return 1
    fi
    say "Uninstalled silently (QuietUninstallString): no file of ours left in the folder (the user's own file stays), no shortcut, no uninstall entry"

    # 5. The same request from the unpacked zip, its mail.ini written as a maker would.
    write_sink_mail_ini "$unpacked/mail.ini" "$mail_sink_port" \
        "${chinese_windows[@]}" wine "$kit/sample-request-encipher.exe"
    send_request "$unpacked" zip "$outbox"

    # 6. The maker's kit as a setup program of its own.
    try_maker_setup "$out/sample-request-$version-maker-setup.exe" "$kit"

    # 7. The wizard on the screen: welcome, folder, components; left before it installs.
    "${chinese_windows[@]}" wine "$setup" > "$logs/setup-wizard.out" 2>&1 &
    pids+=($!)
    wait_for_window || { echo "The setup wizard showed no window"; return 1; }
    sleep 4
    screenshot "$out/screenshot-setup-welcome.png"
    xdotool key Return
    sleep 3
    screenshot "$out/screenshot-setup-folder.png"
    xdotool key Return
    sleep 3
    screenshot "$out/screenshot-setup-components.png"
    fresh_wine
    say "Screenshots of the setup wizard: $out/screenshot-setup-welcome.png, -folder.png, -components.png"
}

# try_maker_setup <the kit's setup program> <the unpacked kit>: installed silently into a folder
# with Chinese characters and a space, its files the kit zip's, its Start-menu entry 样品申请管理
# pointing to the desk and its own uninstall entry; uninstalled silently, nothing of it left.
try_maker_setup() {
    local setup=$1 kit=$2 version
    version=$(project_version)
    local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\sample-request-maker'
    local folder_windows='C:\制作者 工具\样品申请管理' folder="$WINEPREFIX/drive_c/制作者 工具/样品申请管理"
    local shortcut_name=样品申请管理 link
    "${chinese_windows[@]}" wine reg delete "$key" /f > /dev/null 2>&1 || true
    rm -rf "$WINEPREFIX/drive_c/制作者 工具"
    install_silently "$setup" "$folder_windows"
    if ! diff <(files_of "$kit") <(files_of "$folder" | grep -vx Uninstall.exe); then
        echo "The kit's setup program installed other files than the kit's zip holds (above)"
        return 1
    fi
    local entry
    entry=$("${chinese_windows[@]}" wine reg query "$key" 2> /dev/null | iconv -f gbk -t utf-8 |
        tr -d '\r' | sed '/^$/d')
    say "The maker's kit's setup program, installed silently into $folder_windows: $(files_of "$folder" | wc -l) files; uninstall entry:"
    sed 's/^/    /' <<< "$entry" | tee -a "$logs/summary.txt" >&3
    local expected value
    for expected in "DisplayName=Norvane-样品申请管理" "DisplayVersion=$version" \
        "InstallLocation=$folder_windows" \
        "QuietUninstallString=\"$folder_windows\\Uninstall.exe\" /S"; do
        value=$(sed -n "s/^ *${expected%%=*} *REG_[A-Z_]* *//p" <<< "$entry")
        [[ $value == "${expected#*=}" ]] ||
            { echo "The kit's uninstall entry: ${expected%%=*} is “$value”, not “${expected#*=}”"; return 1; }
    done
    link=$(shortcuts "$shortcut_name" | head -n 1)
    [[ -f $link ]] || { echo "No Start-menu entry $link"; return 1; }
    # A .lnk holds its target as UTF-16 among other things.
    iconv -f utf-16le -t utf-8 < "$link" 2> /dev/null | tr -d '\0' | grep -aq 'sample-request-desk.exe' ||
        strings -e l "$link" | grep -q 'sample-request-desk.exe' ||
        { echo "The Start-menu entry $shortcut_name does not start sample-request-desk.exe"; return 1; }
    say "Start-menu entry: ${link#"$WINEPREFIX/"} → sample-request-desk.exe"
    "${chinese_windows[@]}" wine "$folder/Uninstall.exe" /S > "$logs/uninstall-maker.out" 2>&1
    wineserver -w
    local left
    left=$(files_of "$folder" 2> /dev/null || true)
    [[ -z $left ]] || { echo "Left behind by the kit's uninstaller:"; echo "$left"; return 1; }
    [[ ! -e $folder ]] || { echo "The kit's folder $folder is still there"; return 1; }
    while read -r link; do
        [[ ! -e $link ]] || { echo "Shortcut left: $link"; return 1; }
    done < <(shortcuts "$shortcut_name")
    if "${chinese_windows[@]}" wine reg query "$key" > /dev/null 2>&1; then
        echo "The kit's uninstall entry is still there"
        return 1
    fi
    say "The kit uninstalled silently: no file, folder, shortcut or uninstall entry of it left"
}
