# Sourced by scripts/windows: the libpq step, PostgreSQL's client library for Windows (Debian's
# source package postgresql-15) as libpq.dll against the cache's OpenSSL, into the cache: the
# maker's archive on a PostgreSQL server is reached through it. PostgreSQL 15 builds with
# autoconf (meson came with 16); only libpq and what it is made of (src/common, src/port) are
# built, outside the source tree.

# Nothing of the server's: no line editing, ICU or compression in the client library. TLS
# through OpenSSL, which libpq links statically, so libpq.dll needs only Windows' own DLLs.
libpq_options=(--with-ssl=openssl --without-readline --without-icu --without-zlib)

build_libpq() {
    if [[ ! -f "$prefix/lib/libssl.a" ]]; then
        echo "No OpenSSL for Windows in $prefix: the openssl step builds it first." >&2
        return 1
    fi
    local source stamp build
    source=$(fetched_source postgresql-15)
    stamp="$(basename "$source") $(basename "$(source_dir openssl)") ${libpq_options[*]}"
    up_to_date libpq "$stamp" && return
    build=$(empty_build_folder libpq)
    cd "$build"
    cross_environment
    nice -n 10 "$source/configure" --host=$triplet CC=$triplet-gcc-posix --prefix="$prefix" \
        "${libpq_options[@]}" > configure.out
    nice -n 10 make -j"$jobs" -C src/interfaces/libpq
    rm -f "$prefix/bin/libpq.dll" "$prefix/lib/libpq.dll" "$prefix/lib/libpq.a" \
        "$prefix/lib/libpq.dll.a"
    make -C src/interfaces/libpq install
    # What PostgreSQL's make names libpq.a is the DLL's import library: under mingw's usual name
    # it is not taken for a static libpq, and the DLL lies in bin/ alone, where the kit's DLLs
    # are looked for.
    mv "$prefix/lib/libpq.a" "$prefix/lib/libpq.dll.a"
    rm "$prefix/lib/libpq.dll"
    # libpq-fe.h includes postgres_ext.h, which includes pg_config_ext.h; CMake's
    # FindPostgreSQL reads the version from pg_config.h.
    install -m 644 "$source/src/include/postgres_ext.h" src/include/pg_config_ext.h \
        src/include/pg_config.h "$prefix/include/"
    echo "libpq for Windows: $prefix/bin/libpq.dll, $prefix/lib/libpq.dll.a, libpq.pc"
    mark_built libpq "$stamp"
}
