# Sourced by scripts/windows: the icu step, ICU for Windows with the data the program needs, into the cache.

# The program uses ICU for charset conversion only, so the data it ships holds the alias table and
# the converters of the Chinese encodings a config.xml is written in: GB2312 (ibm-1383), GBK
# (windows-936, with the ibm-1386 table it extends), GB18030, Big5 (windows-950, extending
# ibm-1373) and Big5-HKSCS (ibm-1375): 0.8 MB in place of 31. UTF-8, UTF-16, UTF-32, ISO-8859-1
# and US-ASCII are built into ICU's code. A file declaring any other encoding is refused with
# "未知的编码", as an unknown name is.
icu_data_items='^(cnvalias\.icu|gb18030\.cnv|windows-936-2000\.cnv|ibm-1386_P100-2001\.cnv|ibm-1383_P110-1999\.cnv|windows-950-2000\.cnv|ibm-1373_P100-2002\.cnv|ibm-1375_P100-2008\.cnv)$'

build_icu() {
    local source stamp
    source=$(source_dir icu)
    stamp="$(basename "$source") data: $icu_data_items"
    if [[ -f "$prefix/.icu-built-by-scripts-windows" ]] &&
        [[ $(cat "$prefix/.icu-built-by-scripts-windows") == "$stamp" ]]; then
        echo "ICU for Windows is in $prefix already ($stamp)."
        return
    fi
    local common=(--disable-tests --disable-samples --disable-extras --disable-layoutex
        --disable-icuio --enable-static=no)
    # A cross build of ICU takes its data tools from a host build of the same source.
    mkdir -p "$cache/build/icu-host" "$cache/build/icu-windows"
    cd "$cache/build/icu-host"
    if [[ ! -f Makefile ]]; then
        nice -n 10 "$source/source/configure" "${common[@]}"
    fi
    nice -n 10 make -j"$jobs"
    # Debian's source holds ICU's data as one prebuilt archive; the build packs what it is given.
    local icupkg=(env LD_LIBRARY_PATH="$cache/build/icu-host/lib" "$cache/build/icu-host/bin/icupkg")
    local archive data="$cache/build/icudt-converters.dat"
    archive=$(find "$source/source/data/in" -maxdepth 1 -name 'icudt*l.dat' | head -n 1)
    [[ -n $archive ]] || { echo "No data archive in $source/source/data/in"; return 1; }
    "${icupkg[@]}" --list "$archive" | grep -Ev "$icu_data_items" > "$cache/build/icudt-left-out.txt"
    rm -f "$data"
    "${icupkg[@]}" -r "$cache/build/icudt-left-out.txt" "$archive" "$data"
    echo "ICU data for Windows: $("${icupkg[@]}" --list "$data" | wc -l) items of $("${icupkg[@]}" --list "$archive" | wc -l)"
    cd "$cache/build/icu-windows"
    if [[ ! -f Makefile ]]; then
        nice -n 10 "$source/source/configure" "${common[@]}" --host=$triplet \
            --with-cross-build="$cache/build/icu-host" --prefix="$prefix" \
            CC=$triplet-gcc-posix CXX=$triplet-g++-posix
    fi
    # What the data build unpacked before belongs to another archive.
    rm -rf data/out
    nice -n 10 make -j"$jobs" ICUDATA_SOURCE_ARCHIVE="$data"
    make install ICUDATA_SOURCE_ARCHIVE="$data"
    echo "$stamp" > "$prefix/.icu-built-by-scripts-windows"
}

