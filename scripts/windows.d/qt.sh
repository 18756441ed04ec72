# Sourced by scripts/windows: the qt step, Qt 6 base for Windows into the cache.

qt_options=(
    # Built for size: the setup program carries Qt's DLLs, and no part of the form is hot.
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # Without ICU, as many Windows builds of Qt are: the program's charsets must not need it.
    -DFEATURE_icu=OFF
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
    # Debian's source drops wintab.h, which only tablet input needs.
    -DFEATURE_tabletevent=OFF
    # Modules and plugins the program does not use. OpenGL off in all its forms: FEATURE_opengl=OFF
    # alone leaves dynamic OpenGL on, and the Windows platform plugin then fails to compile.
    # Direct2D stays for Qt Gui (without it Gui leaves out the DirectWrite font engine, which the
    # Windows platform plugin still calls); only the Direct2D platform plugin, which builds the
    # whole Windows one a second time, is left out.
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_direct2d1_1=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
    # Widgets, dialogs and styles the form never shows. It needs labels, line and plain-text
    # edits, combo boxes with their list views and completers, group boxes, push buttons, a
    # scroll area, context menus, message boxes (with their check box and button box), the
    # Windows styles and style sheets; all of those stay, and the tree widget for the desk's
    # list of a customer's other requests (said ON, so that a cache configured without it
    # changes too).
    -DFEATURE_treewidget=ON
    # The graphics view and its effects carry Qt Charts (its chart view is a graphics view, its
    # background casts a drop shadow), which draws the desk's statistics.
    -DFEATURE_graphicsview=ON -DFEATURE_graphicseffect=ON
    -DFEATURE_mdiarea=OFF
    -DFEATURE_dockwidget=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF
    -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_fontcombobox=OFF
    -DFEATURE_fontdialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_filedialog=OFF
    -DFEATURE_fscompleter=OFF -DFEATURE_wizard=OFF -DFEATURE_columnview=OFF
    -DFEATURE_tablewidget=OFF -DFEATURE_undoview=OFF
    -DFEATURE_keysequenceedit=OFF -DFEATURE_splashscreen=OFF -DFEATURE_toolbox=OFF
    -DFEATURE_syntaxhighlighter=OFF -DFEATURE_errormessage=OFF
    -DFEATURE_progressdialog=OFF -DFEATURE_datawidgetmapper=OFF -DFEATURE_commandlinkbutton=OFF
    -DFEATURE_style_fusion=OFF
    # The Windows style plugin includes the input dialog's header whatever the features say.
    -DFEATURE_inputdialog=ON
    # Gui: document formats, image formats and desktop services nothing here reads or writes
    # (the icon is a PNG; Windows draws text with DirectWrite, so no FreeType). The system tray
    # stays: the desk tells of new requests from it.
    -DFEATURE_systemtrayicon=ON
    -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_pdf=OFF -DFEATURE_movie=OFF
    -DFEATURE_sessionmanager=OFF -DFEATURE_undocommand=OFF -DFEATURE_freetype=OFF
    -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF
    # Core and Network: no MIME database, no calendars beyond the Gregorian one, no DNS
    # records beyond host names, no disk cache.
    -DFEATURE_mimetype_database=OFF -DFEATURE_jalalicalendar=OFF
    -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_hijricalendar=OFF
    -DFEATURE_dnslookup=OFF -DFEATURE_networkdiskcache=OFF
    # Nothing of the host's: the bundled third-party libraries, no pkg-config, no zstd.
    -DFEATURE_pkg_config=OFF -DFEATURE_zstd=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_doubleconversion=OFF
)

build_qt() {
    local source stamp
    source=$(source_dir qt6-base)
    stamp="$(basename "$source") ${qt_options[*]}"
    if [[ -f "$qt_prefix/.built-by-scripts-windows" ]] &&
        [[ $(cat "$qt_prefix/.built-by-scripts-windows") == "$stamp" ]]; then
        echo "Qt for Windows is in $qt_prefix already ($(basename "$source"))."
        return
    fi
    mkdir -p "$cache/build/qt"
    nice -n 10 cmake -G Ninja -S "$source" -B "$cache/build/qt" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}"
    nice -n 10 cmake --build "$cache/build/qt" --parallel "$jobs"
    rm -rf "$qt_prefix"
    cmake --install "$cache/build/qt"
    echo "$stamp" > "$qt_prefix/.built-by-scripts-windows"
}

