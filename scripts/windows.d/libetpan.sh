# Sourced by scripts/windows: the libetpan step, libetpan for Windows (static) with the openssl
# step's OpenSSL, into the cache. Only its library is built: its samples do not compile for
# Windows, and the collect tool needs only mailimap.

build_libetpan() {
    local source copy stamp
    source=$(source_dir libetpan)
    stamp="$(basename "$source") $(basename "$(source_dir openssl)")"
    up_to_date libetpan "$stamp" && return
    copy=$(build_copy "$source" libetpan)
    cd "$copy"
    cross_environment
    ./configure --host=$triplet --prefix="$prefix" --disable-shared --enable-static \
        --with-openssl="$prefix" --without-gnutls --without-sasl --disable-db --disable-iconv \
        --without-curl --without-expat --without-zlib
    nice -n 10 make -j"$jobs" -C src
    make -C src install
    # The headers come from include/, which src does not install; libetpan-config.h neither,
    # though they include it from beside them.
    make -C include install
    install -m 644 libetpan-config.h "$prefix/include/libetpan/"
    make install-pkgconfigDATA
    mark_built libetpan "$stamp"
}
