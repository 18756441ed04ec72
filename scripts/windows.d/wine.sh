# Sourced by scripts/windows: the wine step, a Wine prefix of our own and the Chinese locale the
# programs run in.

prepare_wine() {
    if [[ ! -f "$locales/zh_CN.UTF-8/LC_CTYPE" ]]; then
        mkdir -p "$locales"
        localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"
    fi
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        wineboot --init
        wineserver --wait
    fi
    # Wine links the user's Desktop, Documents and the like to the home folder; here they are
    # folders of the prefix, so that shortcuts the setup program makes stay inside it.
    local folder
    for folder in "$WINEPREFIX"/drive_c/users/*/*; do
        if [[ -L $folder ]]; then
            rm "$folder"
            mkdir "$folder"
        fi
    done
    echo "Wine prefix $WINEPREFIX ready."
}
