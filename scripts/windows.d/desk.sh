# Sourced by scripts/windows: the desk step, the kit's desk under Wine and Xvfb in Simplified
# Chinese, driven by the keyboard as a maker would (the controls' Alt mnemonics, typing):
#   1. 发布: a deployment folder from the kit's examples (its config.xml turned into GBK), the
#      account typed in and saved, 检查 and 发送测试邮件 through the local sink (STARTTLS with
#      its certificate as caFile, AUTH LOGIN required), mail.ini read back by the kit's check tool,
#      a model added to the pick list and saved, config.xml still in its encoding;
#   2. 申请: “收取新申请” from a Dovecot on the Linux side (mailbox.ini in the archive's folder, the
#      password from SAMPLE_MAILBOX_PASSWORD) until the archive holds every mail;
#   3. 发布: “生成安装程序…” into an output folder typed into its dialog, unsigned; the zip
#      carries the deployment's files, and the setup program is installed silently into a folder
#      with Chinese characters and a space, sends a request with the deployment's settings and is
#      uninstalled.
# Nothing of the build tree is on Wine's path: the kit must carry every DLL. Screenshots of both
# pages go to logs/desk-deployment.png, desk-requests.png and desk-handout.png.

desk_title='样品申请管理'

# elapsed <start from $EPOCHREALTIME>: seconds since, with one decimal.
elapsed() {
    awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}

# wait_until <seconds> <command...>: true once the command succeeds, polled twice a second.
wait_until() {
    local limit=$1
    shift
    for _ in $(seq $((limit * 2))); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}

# start_desk <kit> [argument...]: the kit's desk, until its window shows; the window in
# $desk_window, given the keyboard by a click on the empty part of the page tabs' bar.
desk_window=
start_desk() {
    local kit=$1
    shift
    "${chinese_windows[@]}" wine "$kit/sample-request-desk.exe" "$@" >> "$logs/desk-wine.out" 2>&1 &
    pids+=($!)
    desk_window=
    for _ in $(seq 240); do
        desk_window=$(program_windows "$desk_title" | head -n 1)
        [[ -n $desk_window ]] && break
        sleep 0.5
    done
    [[ -n $desk_window ]] || { echo "The kit's desk showed no window"; cat "$logs/desk-wine.out"; return 1; }
    sleep 3 # let it paint
    click_form "$desk_window" 900 12
    sleep 0.5
}

# desk_keys <key...>: keys pressed in turn, as xdotool names them.
desk_keys() {
    xdotool key --delay 80 "$@"
    sleep 0.3
}

# desk_field <mnemonic> <text>: the field the Alt mnemonic leads to, its text replaced.
desk_field() {
    desk_keys "alt+$1" ctrl+a
    xdotool type --delay 30 "$2"
}

has_window() { [[ -n $(program_windows "$1") ]]; }
# press_and_wait <key> <failure> <condition...>: the key pressed, then up to 90 seconds until
# the condition holds, the seconds taken in $waited; otherwise a screenshot and the failure.
waited=
press_and_wait() {
    local key=$1 failure=$2 begin=$EPOCHREALTIME
    shift 2
    desk_keys "$key"
    if ! wait_until 90 "$@"; then
        screenshot "$logs/desk-deployment.png" .
        echo "$failure"
        return 1
    fi
    waited=$(elapsed "$begin")
}

changed_from() { [[ $(cksum < "$1") != "$2" ]]; }
has_lines() { [[ -f $1 ]] && (($(wc -l < "$1") >= $2)); }
mails_in() { (($(find "$1" -name '*.eml' | wc -l) >= $2)); }
archive_holds() {
    [[ -f $1 ]] && (($(python3 "$root/scripts/windows.d/desk_checks.py" archive-count "$1" 2> /dev/null || echo 0) >= $2))
}

# 1. The deployment: account, check, test mail, a pick-list entry.
desk_edit_deployment() {
    local kit=$1 deployment=$2 outbox=$3 auth_log=$4
    local user="desk-user@example.com" code="desk-code-$RANDOM$RANDOM"
    local sender="samples-desk@example.com" recipient="maker-desk@example.com"
    # xdotool types a character outside the keyboard's map by remapping a spare key, which Wine
    # reads once only: the new model is typed in ASCII, the list's Chinese ones are written anew.
    local entry='SRX-W100 WINE DESK' declaration='<?xml version="1.0" encoding="GBK"?>'
    mkdir -p "$deployment"
    # As a maker keeps it on a Chinese Windows: GBK, declared so.
    sed '1s/encoding="UTF-8"/encoding="GBK"/' "$kit/example/config.xml" | iconv -f utf-8 -t gbk \
        > "$deployment/config.xml"
    cp "$kit/example/mail.ini" "$deployment/mail.ini"
    # The sink wants exactly this account, over STARTTLS with a certificate of its own that the
    # deployment's caFile names (self-signed, as the window-free delivery tests make theirs).
    openssl req -x509 -nodes -newkey rsa:2048 -days 2 -subj /CN=localhost \
        -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$dir/sink.key" \
        -out "$deployment/ca.pem" 2> /dev/null
    start_sink "$outbox" --auth "$user:$code" --auth-required --auth-log "$auth_log" \
        --tls-cert "$deployment/ca.pem" --tls-key "$dir/sink.key"

    local begin=$EPOCHREALTIME ini_before
    ini_before=$(cksum < "$deployment/mail.ini")
    start_desk "$kit" "$(to_windows_path "$deployment")"
    local opened
    opened=$(elapsed "$begin")
    desk_field h 127.0.0.1
    desk_field p "$mail_sink_port"
    desk_keys alt+e Home # STARTTLS, the list's first
    desk_field u "$user"
    desk_field w "$code"
    desk_field f "$sender"
    desk_field a "$recipient"
    desk_field c ca.pem
    press_and_wait alt+s "保存 wrote no mail.ini" changed_from "$deployment/mail.ini" "$ini_before"
    local saved=$waited
    local clear
    for clear in "$user" "$code" "$sender"; do
        ! grep -qF "$clear" "$deployment/mail.ini" || { echo "mail.ini holds $clear in clear"; return 1; }
    done

    press_and_wait alt+k "检查 did not log in at the sink" has_lines "$auth_log" 1
    local checked=$waited
    sleep 2
    press_and_wait alt+t "发送测试邮件 sent nothing to the sink" mails_in "$outbox" 1
    local sent=$waited
    if grep -qv '^tls$' "$auth_log"; then
        echo "A login reached the sink outside TLS:"
        cat "$auth_log"
        return 1
    fi
    local mail
    mail=$(ls -t "$outbox"/*.eml | head -n 1)
    python3 "$root/scripts/windows.d/desk_checks.py" test-mail "$root/tools/mail-sink/read_mail.py" \
        "$mail" "$sender" "$recipient" | tee "$logs/desk-test-mail.txt"
    sleep 3 # the check's last lines
    screenshot "$logs/desk-deployment.png" .

    # The model list: its tab's mnemonic leads into its new-entry field.
    local config_before
    config_before=$(cksum < "$deployment/config.xml")
    desk_keys alt+m
    xdotool type --delay 40 "$entry"
    desk_keys Return
    press_and_wait alt+s "保存 did not write config.xml" changed_from "$deployment/config.xml" \
        "$config_before"
    sleep 1
    python3 "$root/scripts/windows.d/desk_checks.py" config-entry "$deployment/config.xml" \
        "$declaration" "$entry" "$kit/example/config.xml" | tee "$logs/desk-config.txt"
    fresh_wine

    # mail.ini as the kit's own check tool reads it: deciphered, and the sink's login passes.
    local report="$logs/desk-check-tool.txt" status=0
    "${chinese_windows[@]}" wine "$kit/sample-request-check.exe" "$(to_windows_path "$deployment")" \
        2> /dev/null | tr -d '\r' > "$report" || status=$?
    if grep -q '^✗' "$report" || ! grep -q '^✓ 解密' "$report" || ! grep -q '^✓ 登录' "$report"; then
        cat "$report"
        echo "The kit's check tool did not read the desk's mail.ini back (exit status $status)"
        return 1
    fi
    say "Desk 发布 under Wine: opened in ${opened} s; account typed and saved in ${saved} s (no clear text in mail.ini); 检查 logged in over STARTTLS in ${checked} s; 发送测试邮件 arrived in ${sent} s ($(cut -d, -f1 "$logs/desk-test-mail.txt"))"
    say "    $(cat "$logs/desk-config.txt"); the kit's check tool: $(grep -c '^✓' "$report") ✓, $(grep -c '^⚠' "$report") ⚠, 解密 and 登录 ✓ (logs/desk-deployment.png)"
}

# 2. The requests: the Dovecot's mailbox read into the archive the desk shows.
desk_fetch_requests() {
    local kit=$1 starttls_port=$2
    local data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/sample-request-collect"
    rm -rf "$data"
    mkdir -p "$data"
    cp "$dir/server/ca.pem" "$data/ca.pem"
    cat > "$data/mailbox.ini" <<INI
[Mailbox]
host=127.0.0.1
port=$starttls_port
tls=starttls
userName=samples@example.com
folder=requests
caFile=ca.pem
timeoutSeconds=30
INI
    start_desk "$kit"
    local begin=$EPOCHREALTIME
    desk_keys alt+f
    wait_until 300 archive_holds "$data/requests.sqlite" "$collect_mails" || {
        screenshot "$logs/desk-requests.png" .
        echo "The archive holds $(python3 "$root/scripts/windows.d/desk_checks.py" archive-count \
            "$data/requests.sqlite" 2> /dev/null || echo no) mails, not $collect_mails"
        return 1
    }
    local fetched
    fetched=$(elapsed "$begin")
    sleep 3 # the table reads the archive again once the reading ends
    screenshot "$logs/desk-requests.png" .
    fresh_wine
    say "Desk 申请 under Wine: 收取新申请 read $collect_mails mails over STARTTLS into $(basename "$data")\\requests.sqlite in ${fetched} s (logs/desk-requests.png)"
}

# 3. The hand-out from the desk's 发布 page, then its setup program as customers get it.
desk_hand_out() {
    local kit=$1 deployment=$2 outbox=$3 version=$4
    local output="$dir/handout output"
    mkdir -p "$output"
    start_desk "$kit" "$(to_windows_path "$deployment")"
    desk_keys alt+l
    local dialog=
    wait_until 30 has_window '^生成安装程序$' || true
    dialog=$(program_windows '^生成安装程序$' | head -n 1)
    [[ -n $dialog ]] || { screenshot "$logs/desk-handout.png" .; echo "生成安装程序… showed no dialog"; return 1; }
    sleep 1
    click_form "$dialog" 20 20
    desk_field o "$(to_windows_path "$output")"
    local begin=$EPOCHREALTIME
    desk_keys Return
    local setup zip="$output/sample-request-$version-r1-win64.zip"
    setup="$output/sample-request-$version-r1-setup.exe"
    wait_until 300 test -f "$zip" -a -f "$setup" ||
        { screenshot "$logs/desk-handout.png" .; echo "The desk's hand-out made no setup program and zip"; return 1; }
    local made
    made=$(elapsed "$begin")
    sleep 3 # the message that says so
    screenshot "$logs/desk-handout.png" .
    fresh_wine
    python3 "$root/scripts/windows.d/desk_checks.py" zip-carries "$zip" "$deployment" \
        config.xml mail.ini ca.pem | tee "$logs/desk-zip.txt"
    say "Desk 生成安装程序 under Wine: $(basename "$setup"), $(stat -c %s "$setup") bytes, and the zip in ${made} s; $(cat "$logs/desk-zip.txt") (logs/desk-handout.png)"

    "${chinese_windows[@]}" wine reg delete "$handout_key" /f > /dev/null 2>&1 || true
    local folder_windows='C:\桌面 发布\Norvane 样品申请'
    local folder="$WINEPREFIX/drive_c/桌面 发布/Norvane 样品申请"
    rm -rf "$WINEPREFIX/drive_c/桌面 发布"
    install_silently "$setup" "$folder_windows"
    expect_installed "$folder" "$folder_windows" "$deployment" "$kit" "$version-r1"
    send_request "$folder" desk "$outbox"
    uninstall_handed_out "$folder"
}

drive_desk() {
    trap cleanup EXIT
    unset WINEPATH # only what the kit holds
    # dir: the functions above read it ($out/desk is the build's own folder for desk/).
    local version dir="$out/desk-drive" kit
    version=$(project_version)
    kit=$(unpacked_kit "$dir" sample-request-desk.exe example/config.xml example/mail.ini)
    : > "$logs/desk-wine.out"

    fresh_wine
    start_display
    SAMPLE_MAILBOX_PASSWORD="desk-step-$RANDOM$RANDOM"
    export SAMPLE_MAILBOX_PASSWORD
    start_ready "$logs/mailbox-server.out" /usr/bin/python3 \
        "$root/scripts/windows.d/mailbox_server.py" "$dir/server" "$collect_mails"
    local starttls_port
    read -r starttls_port _ <<< "$ready"

    local deployment="$dir/发布 文件夹" outbox="$dir/outbox"
    desk_edit_deployment "$kit" "$deployment" "$outbox" "$dir/auth.log"
    desk_fetch_requests "$kit" "$starttls_port"
    desk_hand_out "$kit" "$deployment" "$outbox" "$version"
}
