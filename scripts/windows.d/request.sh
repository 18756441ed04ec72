# Sourced by scripts/windows: one request sent from the program under Wine, typed in as a user
# would, for the steps that try a folder (the build tree, the unpacked zip, the installed program).

# send_request <folder> <name>: starts <folder>/sample-request.exe (whose mail.ini points at the
# sink started with start_sink <outbox>) on the display, checks that it opens with no message,
# types a request, sends it, and checks the mail that arrives in <outbox> and the time of the send
# that config.xml holds afterwards. Screenshots: $out/screenshot-<name>.png (the window),
# -filled.png and -sent.png (the message after the send). Ends the program.
send_request() {
    local folder=$1 name=$2 outbox=$3
    local shot="$out/screenshot-$name"
    local before
    before=$(find "$outbox" -name '*.eml' | wc -l)
    "${chinese_windows[@]}" wine "$folder/sample-request.exe" > "$logs/program-$name.out" 2>&1 &
    pids+=($!)
    wait_for_window || { echo "The window did not appear ($name)"; return 1; }
    local window=$main_window
    sleep 5 # let it paint
    screenshot "$shot.png"
    if (($(program_windows | wc -l) != 1)); then
        echo "A message box at start (see $shot.png)"
        return 1
    fi
    say "Screenshot of the window ($name): $shot.png"

    local company="Wine Test Co" proposer="Tester" memo="Typed under Wine into the Windows build"
    # As a user would: a click into the project description, then the keyboard along the tab
    # chain (the scroll box follows the focus), then a click on the button, whose place is kept
    # from the bottom of the window.
    click_form "$window" 400 $((130 + 8 + 161 + 40)) # mmo_Brief
    xdotool key ctrl+End type --delay 20 "$memo"
    xdotool key Tab Tab ctrl+a type --delay 20 "$company"      # cbb_Purpose, edt_Company
    xdotool key Tab type --delay 20 "1 Test Road"              # edt_CompanyAddress
    xdotool key Tab Tab Tab type --delay 20 "0311-5550100"     # cbb_Region1, 2, edt_CompanyPhone
    xdotool key Tab type --delay 20 "office@example.com"       # edt_CompanyEMail
    # edt_CompanyWeb, cbb_Person, edt__Region3, edt_MainBusiness, cbb_Duty, edt_Phone
    xdotool key Tab Tab Tab Tab Tab Tab type --delay 20 "13800000000"
    xdotool key Tab type --delay 20 "tester@example.com"       # edt_EMail
    xdotool key Tab type --delay 20 "$proposer"                # edt_Proposer
    sleep 1
    screenshot "$shot-filled.png"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click_form "$window" $((28 + 87)) $((HEIGHT - (831 - 766) + 20)) # btn_SendEMail

    local mail=
    for _ in $(seq 300); do
        if (($(find "$outbox" -name '*.eml' | wc -l) > before)); then
            mail=$(ls -t "$outbox"/*.eml | head -n 1)
            break
        fi
        sleep 0.5
    done
    [[ -n $mail ]] || { echo "No mail arrived at the sink ($name)"; screenshot "$shot-sent.png"; return 1; }
    say "Received from $name under Wine: $mail"
    # The program says "邮件发送成功!" in a box of its own and records the send once it is closed.
    local windows=1
    for _ in $(seq 120); do
        windows=$(program_windows | wc -l)
        ((windows > 1)) && break
        sleep 0.5
    done
    ((windows > 1)) || { echo "No message after the send ($name)"; return 1; }
    sleep 3 # let it paint
    screenshot "$shot-sent.png"
    say "Screenshot of the message after the send ($name): $shot-sent.png"
    xdotool key Return
    # The time of the send is written back to config.xml, replacing the file (atomically).
    for _ in $(seq 60); do
        grep -q 'sendDateTime=' "$folder/config.xml" && break
        sleep 0.5
    done
    if grep -q 'sendDateTime=' "$folder/config.xml"; then
        say "config.xml beside the program ($name) now holds $(grep -o 'sendDateTime="[^"]*"' "$folder/config.xml")"
    else
        echo "config.xml did not get the time of the send ($name)"
        return 1
    fi
    /usr/bin/python3 "$root/scripts/windows.d/check_mail.py" "$root/tools/mail-sink/read_mail.py" \
        "$mail" "$company" "$proposer" "$memo" | tee -a "$logs/summary.txt" >&3
    # The program stays open after a send; the next folder's program starts on its own.
    fresh_wine
}
