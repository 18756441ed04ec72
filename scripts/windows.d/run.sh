# Sourced by scripts/windows: the run step, the program from the build tree under Wine and Xvfb,
# with its DLLs found through WINEPATH: window, screenshot, one request to the local sink.

run_program() {
    trap cleanup EXIT
    export_winepath
    local bin="$out/bin" outbox="$out/outbox" folder="$out/run"
    rm -rf "$outbox" "$folder"
    mkdir -p "$outbox" "$folder/translations"
    # A folder of its own, as a maker ships it: program, delivery module, config.xml, mail.ini.
    cp "$bin/sample-request.exe" "$bin/sample-request-mail.dll" "$bin/config.xml" "$folder/"
    cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$folder/translations/"
    start_sink "$outbox"
    # The display first: Wine's desktop starts with the first Windows program and keeps the
    # display it found.
    fresh_wine
    start_display
    write_sink_mail_ini "$folder/mail.ini" "$mail_sink_port" \
        "${chinese_windows[@]}" wine "$bin/sample-request-encipher.exe"
    send_request "$folder" wine "$outbox"
}
