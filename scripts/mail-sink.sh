# Sourced by scripts/run and scripts/windows: the local mail sink, and a mail.ini that points at
# it. Expects sample_root (the repository).

# start_mail_sink OUTBOX PORT LOG [OPTION...]: starts tools/mail-sink on 127.0.0.1:PORT (0: any
# free port), saving each mail it receives as an .eml file in OUTBOX, with the sink's further
# options (--auth, --tls-cert ...); it stops when the shell that started it ends. Sets
# mail_sink_pid and mail_sink_port; on failure shows the sink's output and returns 1.
start_mail_sink() {
    local outbox=$1 port=$2 log=$3 owner=$BASHPID
    shift 3
    mkdir -p "$outbox"
    /usr/bin/python3 "$sample_root/tools/mail-sink/mail_sink.py" --host 127.0.0.1 --port "$port" \
        --outbox "$outbox" "$@" < <(tail --pid="$owner" -f /dev/null) > "$log" 2>&1 &
    mail_sink_pid=$!
    for _ in $(seq 300); do
        if grep -q '^ready' "$log"; then
            mail_sink_port=$(sed -n 's/^ready \([0-9]*\).*/\1/p' "$log" | head -n 1)
            mail_sink_port=${mail_sink_port:-$port}
            return 0
        fi
        kill -0 "$mail_sink_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$log" >&2
    echo "The local mail sink did not start (is port $port in use?)." >&2
    return 1
}

# write_sink_mail_ini FILE PORT ENCIPHER...: writes a mail.ini for the sink on 127.0.0.1:PORT, its
# account enciphered under a fresh key by the command ENCIPHER (the native tool, or the Windows
# one under Wine).
write_sink_mail_ini() {
    local file=$1 port=$2
    shift 2
    local key enciphered key_line
    key=$(head -c 64 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 10)
    mapfile -t enciphered < <("$@" --key "$key" local-user local-password requests@localhost |
        tr -d '\r')
    key_line=$("$@" --key "$key" --key-line | tr -d '\r')
    if [[ ${#enciphered[@]} != 3 || -z $key_line ]]; then
        echo "$* gave no enciphered values" >&2
        return 1
    fi
    cat > "$file" <<INI
[MailSettings]
host=127.0.0.1
port=$port
userName=${enciphered[0]}
password=${enciphered[1]}
senderAddress=${enciphered[2]}
recipientAddress=samples@localhost
$key_line
tls=none
caFile=
timeoutSeconds=60
INI
}
