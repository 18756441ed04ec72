# Sourced by scripts/windows: the osslsigncode step, osslsigncode 2.5 (Debian's source package)
# for Windows as a static library against the cache's OpenSSL (and its libcurl, from the curl
# step, for time stamps), into the cache. The hand-out signs
# inside its own process with it (its main() renamed osslsigncode_main): on Windows osslsigncode
# reads a password only from its command line or a file, where no password may go.

build_osslsigncode() {
    if [[ ! -f "$prefix/lib/libssl.a" ]]; then
        say "No OpenSSL for Windows in $prefix (the openssl step builds it): the hand-out under Wine will not sign."
        return
    fi
    local source
    source=$(fetched_source osslsigncode)
    local with_curl=no
    [[ -f "$prefix/lib/libcurl.a" ]] && with_curl=yes
    local stamp="$(basename "$source") $(stat -c %Y "$prefix/lib/libssl.a") curl=$with_curl"
    if built_already osslsigncode "$stamp"; then
        echo "osslsigncode for Windows is in $prefix already ($stamp)."
        return
    fi
    local build="$cache/build/osslsigncode" version
    version=$(basename "$source" | sed 's/^osslsigncode-//')
    rm -rf "$build"
    mkdir -p "$build"
    cat > "$build/config.h" <<CONFIG
#define VERSION_MAJOR "${version%%.*}"
#define VERSION_MINOR "${version#*.}"
#define PACKAGE_STRING "osslsigncode $version"
#define PACKAGE_BUGREPORT ""
#define HAVE_MAPVIEWOFFILE
CONFIG
    # Called more than once in one process, osslsigncode would create its Authenticode object
    # identifiers again, which OpenSSL 3 refuses: the second time they are looked up instead.
    cat > "$build/once.c" <<'ONCE'
#include <openssl/objects.h>
int osslsigncode_obj_create(const char *oid, const char *sn, const char *ln)
{
    int nid = OBJ_txt2nid(oid);
    return nid != NID_undef ? nid : OBJ_create(oid, sn, ln);
}
ONCE
    # osslsigncode 2.5 leaves a brace open when OpenSSL has no engines, as the cache's has not
    # (fixed upstream later): the chain of certificate sources is closed where it would end.
    perl -0pe 's|(\t\tgoto out; /\* FAILED \*/\n)(#endif /\* OPENSSL_NO_ENGINE \*/\n\n\t/\* Load additional)|$1#else\n\t\x7d\n$2|' \
        "$source/osslsigncode.c" > "$build/osslsigncode.c"
    grep -q '^#else$' "$build/osslsigncode.c" || { echo "osslsigncode.c: the fix did not apply"; return 1; }
    # A program that ends after one signature may leave its file handles open; a process that
    # signs file after file may not: Windows keeps a file with an open handle from being
    # replaced. The mapped view stays valid without them.
    perl -0pi -e 's|(\tindata = \(char \*\)MapViewOfFile\(fmap, FILE_MAP_READ, 0, 0, 0\);\n)|$1\tCloseHandle(fmap);\n\tCloseHandle(fhandle);\n|' \
        "$build/osslsigncode.c"
    grep -q '^	CloseHandle(fmap);$' "$build/osslsigncode.c" ||
        { echo "osslsigncode.c: the handles fix did not apply"; return 1; }
    local flags=(-O2 -DHAVE_CONFIG_H -I"$build" -I"$source" -I"$prefix/include")
    local renamed=(-Dmain=osslsigncode_main -DOBJ_create=osslsigncode_obj_create)
    if [[ $with_curl == yes ]]; then
        flags+=(-DENABLE_CURL=1 -DCURL_STATICLIB)
    fi
    nice -n 10 $triplet-gcc-posix "${flags[@]}" "${renamed[@]}" -c "$build/osslsigncode.c" \
        -o "$build/osslsigncode.o"
    nice -n 10 $triplet-gcc-posix "${flags[@]}" "${renamed[@]}" -c "$source/msi.c" -o "$build/msi.o"
    $triplet-gcc-posix "${flags[@]}" -c "$build/once.c" -o "$build/once.o"
    rm -f "$prefix/lib/libosslsigncode.a"
    $triplet-ar rcs "$prefix/lib/libosslsigncode.a" "$build/osslsigncode.o" "$build/msi.o" \
        "$build/once.o"
    mark_built osslsigncode "$stamp"
    if [[ $with_curl == yes ]]; then
        echo "osslsigncode for Windows: $prefix/lib/libosslsigncode.a, with time stamps (libcurl)"
    else
        say "osslsigncode for Windows without libcurl: the hand-out on Windows signs without time stamps."
    fi
}
