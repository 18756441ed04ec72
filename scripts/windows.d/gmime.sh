# Sourced by scripts/windows: the gmime step, GMime for Windows (static) against the glib step's
# GLib, into the cache.

# GMime calls iconv(), which Windows lacks and GLib keeps inside itself: GLib's own win_iconv.c,
# the converter its g_iconv uses on Windows, compiled alone into a static libiconv.
build_win_iconv() {
    local glib_source=$1 folder
    folder=$(empty_build_folder win-iconv)
    mkdir -p "$prefix/include" "$prefix/lib"
    cat > "$prefix/include/iconv.h" <<'HEADER'
/* iconv() for Windows: GLib's win_iconv.c, built by scripts/windows into libiconv.a. */
#ifndef SAMPLE_WIN_ICONV_H
#define SAMPLE_WIN_ICONV_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void *iconv_t;
iconv_t iconv_open(const char *tocode, const char *fromcode);
int iconv_close(iconv_t cd);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
#ifdef __cplusplus
}
#endif
#endif
HEADER
    $triplet-gcc-posix -O2 -c "$glib_source/glib/win_iconv.c" -o "$folder/win_iconv.o"
    rm -f "$prefix/lib/libiconv.a"
    $triplet-ar rcs "$prefix/lib/libiconv.a" "$folder/win_iconv.o"
}

build_gmime() {
    local source copy stamp
    source=$(source_dir gmime)
    stamp="$(basename "$source") $(basename "$(source_dir glib2.0)")"
    up_to_date gmime "$stamp" && return
    build_win_iconv "$(source_dir glib2.0)"
    copy=$(build_copy "$source" gmime)
    cd "$copy"
    cross_environment
    # The tarball has no configure.
    NOCONFIGURE=1 ./autogen.sh
    # configure cannot run its charset-name probe on a build machine: it runs under Wine, once.
    $triplet-gcc-posix -O2 -I"$prefix/include" iconv-detect.c -o iconv-detect.exe \
        -L"$prefix/lib" -liconv
    wine ./iconv-detect.exe
    wineserver -w
    [[ -s iconv-detect.h ]] || { echo "iconv-detect.exe wrote no iconv-detect.h"; return 1; }
    ./configure --host=$triplet --prefix="$prefix" --disable-shared --enable-static \
        --disable-crypto --disable-introspection --disable-vala --disable-gtk-doc \
        --without-libidn ac_cv_have_iconv_detect_h=yes LIBS="-liconv"
    # util before gmime: the parallel build misses that dependency.
    nice -n 10 make -j"$jobs" -C util
    nice -n 10 make -j"$jobs" -C gmime
    make -C gmime install
    make install-pkgconfigDATA
    # Static: whoever links GMime links what it calls too.
    sed -i 's/^Libs: \(.*\)$/Libs: \1 -liconv -lz -lws2_32/' "$prefix/lib/pkgconfig/gmime-3.0.pc"
    mark_built gmime "$stamp"
}
