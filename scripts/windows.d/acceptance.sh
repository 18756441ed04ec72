# Sourced by scripts/windows: the steps that pack and try what was built under Wine, each one
# step of acceptance.py (pack, run, collect, postgres, install, sign, desk, handout), which says
# what it checks.

acceptance() {
    /usr/bin/python3 "$root/scripts/windows.d/acceptance.py" "$@" --build "$out" --logs "$logs" \
        --cache "$cache"
}

pack() {
    local options=()
    [[ -n $ship_dir ]] && options+=(--ship "$ship_dir")
    $offline && options+=(--offline)
    acceptance pack "${options[@]}"
}

# The build tree's program finds its DLLs through WINEPATH; the other steps try only what the
# packages hold.
run_program() {
    export_winepath
    acceptance run
}

collect_from_mailbox() { acceptance collect; }
connect_to_postgres() { acceptance postgres; }
try_setup() { acceptance install; }
try_signing() { acceptance sign; }
drive_desk() { acceptance desk; }
try_handout() { acceptance handout; }
