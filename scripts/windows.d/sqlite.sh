# Sourced by scripts/windows: the sqlite step, SQLite for Windows (static, with FTS5, whose
# trigram search the archive uses), into the cache. Debian's source is SQLite's full tree: its
# amalgamation sqlite3.c is made on the build machine (tclsh), then compiled with mingw.

sqlite_options=(-DSQLITE_ENABLE_FTS5 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION)

build_sqlite() {
    local source copy version stamp
    source=$(source_dir sqlite3)
    stamp="$(basename "$source") ${sqlite_options[*]}"
    up_to_date sqlite "$stamp" && return
    copy=$(build_copy "$source" sqlite)
    cd "$copy"
    ./configure --disable-tcl > configure.out
    nice -n 10 make sqlite3.c
    nice -n 10 $triplet-gcc-posix -O2 "${sqlite_options[@]}" -c sqlite3.c -o sqlite3.o
    rm -f "$prefix/lib/libsqlite3.a"
    $triplet-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    install -m 644 sqlite3.h sqlite3ext.h "$prefix/include/"
    version=$(cat VERSION)
    mkdir -p "$prefix/lib/pkgconfig"
    cat > "$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine (static, FTS5)
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
    mark_built sqlite "$stamp"
}
