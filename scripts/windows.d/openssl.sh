# Sourced by scripts/windows: the openssl step, OpenSSL's libraries for Windows (static, no
# engines or modules to ship), into the cache. libetpan's TLS and our certificate check use it.

build_openssl() {
    local source
    source=$(source_dir openssl)
    up_to_date openssl "$(basename "$source")" && return
    cd "$(empty_build_folder openssl)"
    # Its trust store is never read from openssldir on Windows: the mailbox code loads the
    # system's store and caFile itself.
    "$source/Configure" mingw64 --cross-compile-prefix=$triplet- --prefix="$prefix" --libdir=lib \
        no-tests no-shared no-module no-engine
    # The libraries and headers only: install_dev leaves out the programs and manuals.
    nice -n 10 make -j"$jobs" build_libs
    make install_dev
    mark_built openssl "$(basename "$source")"
}
