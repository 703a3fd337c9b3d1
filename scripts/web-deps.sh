#!/usr/bin/env bash
# Builds zlib, libpng and giflib for WebAssembly with emcc, from Debian's source packages, into
# a prefix (include/ and lib/) that the web build links. Emscripten's own ports need a writable
# cache and the network at link time; these come from the same mirror as every other package.
# The sources are fetched with a private apt state (its own deb-src list, lists and cache
# under the prefix), so the machine's apt configuration is neither read for sources nor changed.
# Nothing is done when the prefix already holds what this version of the script builds.
#
# usage: scripts/web-deps.sh PREFIX
set -euo pipefail

prefix=${1:?usage: web-deps.sh PREFIX}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

# What the prefix holds: the package names, the Debian release and this script itself.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
packages=(zlib libpng1.6 giflib)
stamp="$codename ${packages[*]} $(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)"
if [[ -f $prefix/stamp && $(cat "$prefix/stamp") == "$stamp" ]]; then
    exit 0
fi

# Debian's node needs its own module folder for emcc's JavaScript tools.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

work="$prefix/work"
rm -rf "$work" "$prefix/include" "$prefix/lib" "$prefix/stamp"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src" \
    "$prefix/include" "$prefix/lib"

mirror=${WEB_DEPS_MIRROR:-http://deb.debian.org/debian}
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main" \
    >"$work/apt/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/none"
    -o "Dir::State=$work/apt"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$work/apt/cache"
    -o "APT::Sandbox::User=$(id -un)"
    -o "Debug::NoLocking=1"
)
echo "web-deps: fetching the sources of ${packages[*]} ($codename)"
apt-get "${apt_options[@]}" -qq update
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source "${packages[@]}" >/dev/null)

source_dir() {  # the unpacked tree of source package $1
    local dir
    dir=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n1)
    [[ -n $dir ]] || { echo "web-deps: no unpacked source for $1" >&2; exit 1; }
    echo "$dir"
}

cflags=(-O2 -ffp-contract=off -w)

# Compiles the given C files of a tree into one static library.
build_library() {
    local name=$1 dir=$2
    shift 2
    local objects=() pids=()
    mkdir -p "$work/obj/$name"
    for file in "$@"; do
        local object="$work/obj/$name/$(basename "${file%.c}").o"
        emcc "${cflags[@]}" -I"$dir" -I"$prefix/include" -c "$dir/$file" -o "$object" &
        objects+=("$object")
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid"
    done
    emar rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

echo "web-deps: building with $(emcc --version | head -n1)"
zlib=$(source_dir zlib)
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
build_library z "$zlib" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
    gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c

png=$(source_dir libpng1.6)
cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$prefix/include/"
build_library png "$png" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c \
    pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c

gif=$(source_dir giflib)
cp "$gif/gif_lib.h" "$prefix/include/"
build_library gif "$gif" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
    openbsd-reallocarray.c

rm -rf "$work"
echo "$stamp" >"$prefix/stamp"
echo "web-deps: built into $prefix"
