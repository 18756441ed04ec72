# Sourced by scripts/windows: the collect step. The maker's kit, unpacked as a maker does, reads
# the request mailbox of a Dovecot on the Linux side under Wine, once over STARTTLS and once over
# implicit TLS, each trusting the step's CA through caFile, and writes the table; a second run
# finds nothing new. Then the kit's desk opens its window on that archive. Nothing of the build
# tree is on Wine's path: the kit must carry every DLL.

collect_mails=200
kit=

# collect_run <folder> <label>: the kit's collect in <folder> (mailbox.ini there); its output
# in <folder>/<label>.txt, its time in $collect_seconds.
collect_seconds=
collect_run() {
    local folder=$1 label=$2 status=0 begin=$EPOCHREALTIME
    (cd "$folder" && exec "${chinese_windows[@]}" wine "$kit/sample-request-collect.exe" \
        --mailbox mailbox.ini --archive archive.sqlite --xlsx out.xlsx) 2>&1 |
        tr -d '\r' > "$folder/$label.txt" || status=$?
    collect_seconds=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
    sed 's/^/    /' "$folder/$label.txt"
    if ((status != 0)); then
        echo "The kit's collect ($label in $folder) ended with exit status $status."
        return 1
    fi
}

collect_from_mailbox() {
    trap cleanup EXIT
    fresh_wine
    unset WINEPATH
    local trial="$out/collect"
    kit=$(unpacked_kit "$trial" sample-request-collect.exe)

    # A password of the step's own, for the server and the tool alike.
    SAMPLE_MAILBOX_PASSWORD="collect-step-$RANDOM$RANDOM"
    export SAMPLE_MAILBOX_PASSWORD
    start_ready "$logs/mailbox-server.out" /usr/bin/python3 \
        "$root/scripts/windows.d/mailbox_server.py" "$trial/server" "$collect_mails"
    local starttls_port implicit_port
    read -r starttls_port implicit_port <<< "$ready"

    local tls port folder rows
    for tls in starttls implicit; do
        port=$starttls_port
        [[ $tls == implicit ]] && port=$implicit_port
        folder="$trial/$tls"
        mkdir -p "$folder"
        cp "$trial/server/ca.pem" "$folder/ca.pem"
        cat > "$folder/mailbox.ini" <<INI
[Mailbox]
host=127.0.0.1
port=$port
tls=$tls
userName=samples@example.com
folder=requests
caFile=ca.pem
timeoutSeconds=30
INI
        collect_run "$folder" first
        local first_seconds=$collect_seconds
        grep -q "本次新增 $collect_mails 份" "$folder/first.txt" || {
            echo "The first run ($tls) did not say $collect_mails new requests."
            return 1
        }
        # One row a request and the header, each company in the workbook's strings.
        rows=$(unzip -p "$folder/out.xlsx" xl/worksheets/sheet1.xml | grep -o '<row ' | wc -l)
        if ((rows != collect_mails + 1)); then
            echo "out.xlsx ($tls) has $rows rows, not $((collect_mails + 1))."
            return 1
        fi
        unzip -p "$folder/out.xlsx" xl/sharedStrings.xml | grep -q "星河电子 $((collect_mails - 1))<" || {
            echo "out.xlsx ($tls) lacks the last request's company."
            return 1
        }
        collect_run "$folder" again
        grep -q "本次新增 0 份" "$folder/again.txt" || {
            echo "The second run ($tls) did not say 0 new requests."
            return 1
        }
        say "$(printf 'Kit collect over %-8s %d mails: %d new in %.1f s, %d rows in out.xlsx; again: 0 new in %.1f s' \
            "$tls:" "$collect_mails" "$collect_mails" "$first_seconds" "$rows" "$collect_seconds")"
    done
    # Read only: Dovecot keeps \Seen in the Maildir file names (":2,S").
    local seen
    seen=$(find "$trial/server/mail/Maildir" -type f -name '*:2,*S*' | wc -l)
    if ((seen != 0)); then
        echo "$seen mails were marked read by the kit's collect."
        return 1
    fi
    say "Kit collect: no mail of the mailbox marked read"
    open_desk "$trial"
}

# open_desk <folder>: the kit's desk under Xvfb, until its window shows (a screenshot of it in
# logs/), then closed.
open_desk() {
    local folder=$1 window= begin=$SECONDS
    start_display
    (cd "$folder" && exec "${chinese_windows[@]}" wine "$kit/sample-request-desk.exe") \
        > "$logs/desk.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 240); do
        window=$(xdotool search --onlyvisible --name '样品申请管理' 2>/dev/null | head -n 1) || true
        [[ -n $window ]] && break
        sleep 0.5
    done
    if [[ -z $window ]]; then
        echo "The kit's desk showed no window."
        cat "$logs/desk.out"
        return 1
    fi
    sleep 2
    xwd -id "$window" -silent | xwdtopnm 2> /dev/null | pnmtopng > "$logs/desk.png"
    say "Kit desk: its window showed after $(seconds $((SECONDS - begin))) (logs/desk.png)"
}
