# Sourced by scripts/windows: the steps that prepare the machine: Debian's packages, the deb-src
# entry apt-get source needs, the source packages of Qt, ICU, pugixml and the maker's libraries, and the toolchain file.

packages=(
    cmake ninja-build dpkg-dev zip unzip
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    wine wine64 libgnutls30 libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1
    libxcomposite1 libxfixes3 fonts-noto-cjk
    xvfb xdotool x11-apps netpbm
    python3 python3-aiosmtpd openssl
    nsis osslsigncode locales
    # Cross-building the maker's libraries: GLib's meson, the autotools of libffi, gettext,
    # GMime and libetpan, OpenSSL's perl Configure, SQLite's tclsh, zlib packaged for mingw.
    meson pkgconf autoconf automake libtool autopoint gtk-doc-tools perl make tcl
    libz-mingw-w64-dev
    # the hand-out: minizip for the Linux hand-out tool
    libminizip-dev
    # The collect step: a Dovecot on the Linux side for the kit's collect under Wine.
    dovecot-imapd
    # The postgres step: a PostgreSQL 15 server of the step's own on the Linux side.
    postgresql-15
)

install_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} == 0)); then
        echo "Everything is installed."
        return
    fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
}

has_deb_src() {
    apt-get indextargets --format '$(TARGET_OF)' | grep -qx deb-src
}

# The deb-src twin of every Debian entry apt already uses.
deb_src_entries() {
    apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' |
        awk '$1 == "deb" && $5 == "Debian" { print $2, $3, $4 }' | sort -u |
        while read -r uri suite component; do
            printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$suite" "$component"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
        done
}

ensure_deb_src() {
    if has_deb_src; then
        echo "==> deb-src: apt has source entries already"
        return
    fi
    echo "==> deb-src: apt-get source needs a deb-src entry for the Debian archive"
    local file=/etc/apt/sources.list.d/sample-request-windows-src.sources
    local entries
    entries=$(deb_src_entries)
    if [[ -z $entries ]]; then
        echo "apt uses no Debian archive here: add a deb-src line for one by hand." >&2
        exit 1
    fi
    echo "apt-get source needs deb-src entries; the script would write $file:"
    echo "$entries"
    if ! $assume_yes; then
        if [[ ! -t 0 ]]; then
            echo "Run scripts/windows --yes to agree, or add the entries yourself." >&2
            exit 1
        fi
        read -r -p "Add them? [y/N] " answer
        [[ $answer == [yY]* ]] || { echo "Not added; stopping." >&2; exit 1; }
    fi
    {
        echo "# Added by sample-request's scripts/windows: Debian's source packages of Qt, ICU and pugixml"
        echo "$entries"
    } | "${sudo_cmd[@]}" tee "$file" > /dev/null
    echo "Added $file."
    "${sudo_cmd[@]}" apt-get update -qq
}

# Source packages for Windows: Qt base, ICU, pugixml, then the maker's libraries (GMime and the
# GLib, libffi, pcre2 and gettext it stands on; libxlsxwriter; OpenSSL and libetpan; SQLite;
# PostgreSQL for its libpq).
# Not QtKeychain, whose source this archive does not serve: on Windows the mailbox password goes
# to the Credential Manager directly, as QtKeychain's own Windows part does.
source_packages=(qt6-base qt6-charts icu pugixml libffi pcre2 gettext glib2.0 gmime libxlsxwriter
    openssl libetpan sqlite3 postgresql-15)

fetch_sources() {
    mkdir -p "$cache/src"
    cd "$cache/src"
    for package in "${source_packages[@]}"; do
        local uris dsc
        # From elsewhere: apt leaves out the files it finds in the current folder.
        uris=$(cd / && apt-get source --print-uris "$package" 2>/dev/null)
        dsc=$(awk -F"'" '/\.dsc/ { split($3, name, " "); print name[1] }' <<< "$uris" | head -n 1)
        [[ -n $dsc ]] || { echo "apt knows no source package $package"; return 1; }
        local version=${dsc#"${package}"_}
        version=${version%.dsc}
        version=${version#*:}
        local upstream=${version%-*}
        if [[ -d "$package-$upstream" ]]; then
            echo "$package $version: unpacked already."
            continue
        fi
        echo "$package $version: fetching and unpacking (with Debian's patches)."
        if apt-get source --download-only "$package"; then
            dpkg-source -x "$dsc" "$package-$upstream"
            continue
        fi
        # The archive here does not serve every Debian patch tarball (libetpan's, OpenSSL's);
        # the upstream tarball apt-get fetched before it is then built as it is.
        local orig
        orig=$(awk -F"'" '{ split($3, name, " "); print name[1] }' <<< "$uris" |
            grep -E '\.orig\.tar\.[a-z0-9]+$' | head -n 1)
        if [[ -z $orig || ! -f $orig ]]; then
            echo "$package: neither the source package nor its upstream tarball could be fetched."
            return 1
        fi
        echo "$package: Debian's patches are not served here; unpacking the upstream $orig."
        rm -rf "$package-$upstream.new"
        mkdir "$package-$upstream.new"
        tar -xf "$orig" -C "$package-$upstream.new" --strip-components=1
        mv "$package-$upstream.new" "$package-$upstream"
    done
}

write_toolchain() {
    # Qt's build records the toolchain's path, so the cache keeps its own copy.
    cp "$root/scripts/windows.d/mingw-w64-x86_64.cmake" "$toolchain.new"
    if cmp -s "$toolchain.new" "$toolchain"; then
        rm "$toolchain.new"
    else
        mv "$toolchain.new" "$toolchain"
    fi
}

