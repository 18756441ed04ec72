# Sourced by scripts/windows: the curl step, libcurl for Windows (Debian's source package curl),
# static, HTTP only, against the cache's OpenSSL, into the cache: osslsigncode asks a time-stamp
# server through it when the maker gives one.

build_curl() {
    if [[ ! -f "$prefix/lib/libssl.a" ]]; then
        say "No OpenSSL for Windows in $prefix (the openssl step builds it): no libcurl, so the hand-out on Windows cannot time-stamp."
        return
    fi
    local source
    source=$(fetched_source curl)
    if built_already curl "$(basename "$source")"; then
        echo "libcurl for Windows is in $prefix already ($(basename "$source"))."
        return
    fi
    local build="$cache/build/curl"
    rm -rf "$build"
    mkdir -p "$build"
    # A time-stamp request is one HTTP POST: every other protocol and feature stays out.
    (cd "$build" && nice -n 10 "$source/configure" --host=$triplet --prefix="$prefix" \
        --disable-shared --enable-static --with-openssl="$prefix" --with-zlib \
        --disable-ldap --disable-ldaps --disable-rtsp --disable-dict --disable-telnet \
        --disable-tftp --disable-pop3 --disable-imap --disable-smb --disable-smtp \
        --disable-gopher --disable-mqtt --disable-ftp --disable-file --disable-manual \
        --disable-docs --without-libpsl --without-brotli --without-zstd --without-nghttp2 \
        --without-libidn2 --without-librtmp --without-libssh2 --without-ngtcp2 \
        --without-nghttp3 --without-quiche LIBS="-lcrypt32 -lws2_32 -lbcrypt")
    nice -n 10 make -C "$build/lib" -j "$jobs"
    make -C "$build/lib" install
    make -C "$build/include" install
    mark_built curl "$(basename "$source")"
    echo "libcurl for Windows: $prefix/lib/libcurl.a"
}
