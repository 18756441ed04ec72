# Sourced by scripts/windows: where things are, how a step runs and reports, and the Wine helpers
# of the tests step and the Windows build tree (acceptance.py has the steps' own).

cache=${SAMPLE_WINDOWS_CACHE:-$HOME/.cache/sample-request-windows}
export SAMPLE_WINDOWS_CACHE=$cache # CMakePresets.json's windows-cross preset reads it
out="$root/build-windows"
logs="$out/logs"
jobs=${SAMPLE_WINDOWS_JOBS:-2}
triplet=x86_64-w64-mingw32
toolchain="$cache/mingw-w64-x86_64.cmake"
qt_prefix="$cache/qt"
prefix="$cache/prefix" # ICU and pugixml for Windows

# SAMPLE_WINEPREFIX: another prefix, so that two runs at once do not stop each other's Wine.
export WINEPREFIX="${SAMPLE_WINEPREFIX:-$cache/wineprefix}" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The programs run as on the customers' machines: a Windows in Simplified Chinese, which Wine
# takes from the locale it starts in (Qt's own buttons then read 确定, dates take its format).
# The locale is compiled into the cache (acceptance.py runs the programs in it), so that Chinese
# file names reach Wine intact without changing the machine's own locales.
locales="$cache/locale"

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi

mkdir -p "$cache" "$logs"

started=$SECONDS
seconds() {
    local s=$1
    printf '%dm%02ds' $((s / 60)) $((s % 60))
}

# step <name> <what it does> <function>: runs the function with its output in logs/<name>.log.
step() {
    local name=$1 what=$2 function=$3 log="$logs/$1.log" begin=$SECONDS
    if ((${#chosen[@]})) && [[ " ${chosen[*]} " != *" $name "* ]]; then
        return
    fi
    echo "==> $name: $what"
    # In a background subshell: there errexit holds inside the function, which it would not
    # in the condition of an if.
    "$function" > "$log" 2>&1 &
    if wait $!; then
        echo "    $name done in $(seconds $((SECONDS - begin)))"
    else
        echo "!!! step '$name' failed after $(seconds $((SECONDS - begin))); log: $log" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# Lines in a step's log that the summary repeats.
say() { echo "$@" | tee -a "$logs/summary.txt" >&3; }

# source_dir <source package>: the unpacked tree of the newest version fetched.
source_dir() {
    find "$cache/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | sort -V | tail -n 1
}

# fetched_source <source package>: source_dir, after fetching and unpacking the package into the
# cache when it is not there yet; fails when apt knows no such package.
fetched_source() {
    local found
    found=$(source_dir "$1")
    if [[ -z $found ]]; then
        (cd "$cache/src" && apt-get source "$1") >&2
        found=$(source_dir "$1")
    fi
    [[ -n $found ]] || { echo "No source package $1 in $cache/src" >&2; return 1; }
    echo "$found"
}

# built_already <name> <stamp>: whether the cache holds <name> built from what <stamp> says (the
# step writes the stamp with mark_built once it is done).
built_already() {
    [[ -f "$prefix/.$1-built-by-scripts-windows" ]] &&
        [[ $(cat "$prefix/.$1-built-by-scripts-windows") == "$2" ]]
}

mark_built() {
    echo "$2" > "$prefix/.$1-built-by-scripts-windows"
}

# --- Wine ----------------------------------------------------------------------------------------

to_windows_path() {
    local path=${1//\//\\}
    echo "Z:$path"
}

# Folders where Wine finds the DLLs of Qt, ICU and the MinGW runtime for the build tree.
dll_folders() {
    local folders=("$qt_prefix/bin" "$prefix/bin" "$prefix/lib")
    folders+=("$(dirname "$($triplet-g++-posix -print-file-name=libstdc++-6.dll)")")
    folders+=("$(dirname "$($triplet-g++-posix -print-file-name=libwinpthread-1.dll)")")
    printf '%s\n' "${folders[@]}"
}

export_winepath() {
    local list=()
    while read -r folder; do
        list+=("$(to_windows_path "$folder")")
    done < <(dll_folders)
    WINEPATH=$(IFS=';'; echo "${list[*]}")
    export WINEPATH
}

# A Wine server of its own for a step: Wine's desktop keeps the display it was started with.
fresh_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

# Helpers a step started. Each step runs in a subshell, so each sets its own trap.
pids=()
cleanup() {
    # Only what this script started: its own processes and its own prefix's Wine server.
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wineserver -k 2>/dev/null || true
}

# start_ready <file for output> <command...>: starts a helper that prints "ready <value>" once
# it serves and stops when its input closes; the value lands in $ready.
ready=
start_ready() {
    local output=$1 owner=$BASHPID
    shift
    "$@" < <(tail --pid="$owner" -f /dev/null) > "$output" 2>&1 &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 300); do
        if grep -q '^ready ' "$output"; then
            ready=$(sed -n 's/^ready //p' "$output" | head -n 1)
            return
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$output" >&2
    return 1
}

# --- The maker's libraries for Windows -----------------------------------------------------------

# up_to_date <name> <stamp>: built_already, and says so. Each library is built once into $prefix;
# its stamp names the sources it was built from, so a later run skips it until they change.
up_to_date() {
    built_already "$1" "$2" || return 1
    echo "$1 for Windows is in $prefix already ($2)."
}

# pkg-config finds only what was built for Windows: the prefix's files and mingw's zlib, never the
# host's.
cross_pkg_config_libdir="$prefix/lib/pkgconfig:$prefix/share/pkgconfig:/usr/$triplet/lib/pkgconfig"

# For configure --host=$triplet: the prefix's headers and libraries, its pkg-config files only.
cross_environment() {
    export PKG_CONFIG_LIBDIR=$cross_pkg_config_libdir PKG_CONFIG_PATH=
    export CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
}

# empty_build_folder <name>: $cache/build/<name>, empty, for a build outside its source tree.
# Prints the folder.
empty_build_folder() {
    rm -rf "$cache/build/$1"
    mkdir -p "$cache/build/$1"
    echo "$cache/build/$1"
}

# build_copy <source folder> <name>: a fresh copy of the sources in $cache/build/<name>, for the
# builds that write into their own tree (autogen, in-tree make), so the unpacked source stays as
# apt-get gave it. Prints the copy's folder.
build_copy() {
    local copy="$cache/build/$2"
    rm -rf "$copy"
    mkdir -p "$cache/build"
    cp -a "$1" "$copy"
    echo "$copy"
}
