#!/usr/bin/env bash
# Builds the libraries the Windows programs link that Debian does not ship for MinGW (libpng,
# giflib, and musl's sin and cos), from Debian's own source packages, into a prefix under the
# cache folder (scripts/build-windows.sh passes the user's).
#
#   scripts/windows-deps.sh [DEPS]
#
# (default: ${XDG_CACHE_HOME:-~/.cache}/orbelins-egg/windows-deps-HASH, HASH the start of this
# script's SHA-256, as scripts/build-windows.sh and cmake/mingw-w64.cmake name it)
#
# The sources come through a private apt state (deb-src lines derived from the machine's own
# Debian entries); the machine's apt configuration is neither read for writing nor changed.
# A finished prefix is kept: a second run with the same versions returns at once.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
recipe_id=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
deps=$(realpath -m "${1:-${XDG_CACHE_HOME:-$HOME/.cache}/orbelins-egg/windows-deps-$recipe_id}")
prefix=$deps/prefix
host=x86_64-w64-mingw32
cc=${EGG_MINGW_CC:-$host-gcc-posix}
packages=(libpng1.6 giflib musl)

# A prefix built by this very script is kept; any change to the script rebuilds it.
recipe=$(sha256sum <"${BASH_SOURCE[0]}" | cut -d' ' -f1)
stamp=$prefix/.built
if [[ -f $stamp && $(cat "$stamp") == "$recipe" ]]; then
    exit 0
fi

command -v "$cc" >/dev/null || { echo "windows-deps: $cc is missing (run scripts/install-deps.sh)" >&2; exit 1; }

apt_dir=$deps/apt
mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,etc}

# deb-src twins of the machine's Debian entries: those whose suite is this release's codename
# (or one of its -updates/-security suites), in either of apt's two source formats.
. /etc/os-release
codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
sources=$apt_dir/etc/sources.list
: >"$sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    awk -v c="$codename" '$1 == "deb" {
        i = 2; opts = ""
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
        if ($(i + 1) ~ "^" c "(-[a-z]+)?$") { $1 = "deb-src"; print }
    }' "$f" >>"$sources"
done
for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    # One stanza at a time: URIs, Suites, Components and Signed-By become one-line entries.
    awk -v c="$codename" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && uris != "") {
                n = split(suites, s, " ")
                for (j = 1; j <= n; j++) if (s[j] ~ "^" c "(-[a-z]+)?$") {
                    m = split(uris, u, " ")
                    for (k = 1; k <= m; k++)
                        print "deb-src" (key != "" ? " [signed-by=" key "]" : "") " " u[k] " " s[j] " " comps
                }
            }
            types = uris = suites = comps = key = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
        /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
        /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
        /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
        /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); key = $0 }
        END { flush() }' "$f" >>"$sources"
done
[[ -s $sources ]] || { echo "windows-deps: found no Debian $codename entries in /etc/apt to take sources from" >&2; exit 1; }

apt_private=(
    -o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State="$apt_dir" -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::State::status=/var/lib/dpkg/status
    -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1
)
# apt's download user cannot write into a folder of ours; root fetches itself.
[[ $(id -u) -ne 0 ]] || apt_private+=(-o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" -qq update

src=$deps/src
rm -rf "$src" "$prefix"
mkdir -p "$src" "$prefix"/{include,lib}
# The newest version first; a mirror that lacks it (some keep no sources for updates) gives
# the release's own.
for p in "${packages[@]}"; do
    (cd "$src" && { apt-get "${apt_private[@]}" -qq source "$p" >/dev/null 2>&1 ||
        apt-get "${apt_private[@]}" -qq source "$p/$codename" >/dev/null; }) ||
        { echo "windows-deps: could not fetch the source of $p" >&2; exit 1; }
done

# libpng, static, over Debian's zlib for MinGW.
png=$(find "$src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)
(
    cd "$png"
    ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
        --disable-dependency-tracking CC="$cc" CFLAGS="-O2" >"$deps/libpng-configure.log" 2>&1
    make -j"${JOBS:-4}" >"$deps/libpng-make.log" 2>&1
    make install >"$deps/libpng-install.log" 2>&1
) || { echo "windows-deps: libpng failed to build; see $deps/libpng-*.log" >&2; exit 1; }

# giflib ships only a Unix makefile: its library is a handful of C files, compiled here.
gif=$(find "$src" -maxdepth 1 -type d -name 'giflib-*' | head -1)
(
    cd "$gif"
    objects=()
    for c in dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c \
        openbsd-reallocarray.c quantize.c; do
        [[ -f $c ]] || continue
        "$cc" -O2 -c "$c" -o "${c%.c}.o"
        objects+=("${c%.c}.o")
    done
    $host-ar rcs "$prefix/lib/libgif.a" "${objects[@]}"
    cp gif_lib.h "$prefix/include/"
) >"$deps/giflib.log" 2>&1 || { echo "windows-deps: giflib failed to build; see $deps/giflib.log" >&2; exit 1; }

# sin, cos and sincos from musl, in place of MinGW's own (the x87 fsin, many ulp off for large
# arguments): the Windows programs then compute the same picture as on Linux for far more
# settings (bench/windows-sine-agreement.sh measures how closely each library agrees with
# glibc). musl's internal header is replaced by the few word macros these files use.
musl=$(find "$src" -maxdepth 1 -type d -name 'musl-*' | head -1)
(
    mkdir -p "$deps/musl-trig"
    cd "$deps/musl-trig"
    cat >libm.h <<'HEADER'
#pragma once
#include <float.h>
#include <math.h>
#include <stdint.h>
#define predict_true(x) __builtin_expect(!!(x), 1)
#define predict_false(x) __builtin_expect(x, 0)
#define FORCE_EVAL(x) do { volatile double v_ = (x); (void)v_; } while (0)
#define GET_HIGH_WORD(hi, d) do { union { double f; uint64_t i; } u_ = {d}; (hi) = u_.i >> 32; } while (0)
#define GET_LOW_WORD(lo, d) do { union { double f; uint64_t i; } u_ = {d}; (lo) = (uint32_t)u_.i; } while (0)
#define EXTRACT_WORDS(hi, lo, d) do { GET_HIGH_WORD(hi, d); GET_LOW_WORD(lo, d); } while (0)
#define INSERT_WORDS(d, hi, lo) do { union { uint64_t i; double f; } u_ = \
    {((uint64_t)(hi) << 32) | (uint32_t)(lo)}; (d) = u_.f; } while (0)
int __rem_pio2_large(double *, double *, int, int, int);
int __rem_pio2(double, double *);
double __sin(double, double, int);
double __cos(double, double);
void sincos(double, double *, double *);
HEADER
    objects=()
    for f in sin cos sincos __sin __cos __rem_pio2 __rem_pio2_large; do
        # The kernels keep musl's names out of MinGW's way.
        "$cc" -O2 -ffp-contract=off -fno-fast-math -I. -D__sin=egg_musl_sin_kernel \
            -D__cos=egg_musl_cos_kernel -D__rem_pio2=egg_musl_rem_pio2 \
            -D__rem_pio2_large=egg_musl_rem_pio2_large -c "$musl/src/math/$f.c" -o "$f.o"
        objects+=("$f.o")
    done
    rm -f "$prefix/lib/libmusl-trig.a"
    $host-ar rcs "$prefix/lib/libmusl-trig.a" "${objects[@]}"
) >"$deps/musl-trig.log" 2>&1 || { echo "windows-deps: musl's sin and cos failed to build; see $deps/musl-trig.log" >&2; exit 1; }

# The licences of what the programs are linked with, for the package.
mkdir -p "$prefix/licences"
cp "$png/LICENSE" "$prefix/licences/libpng.txt"
cp "$gif/COPYING" "$prefix/licences/giflib.txt"
cp "$musl/COPYRIGHT" "$prefix/licences/musl.txt"
for doc in libz-mingw-w64-dev:zlib mingw-w64-common:mingw-w64 gcc-mingw-w64-base:gcc; do
    f=/usr/share/doc/${doc%%:*}/copyright
    [[ ! -f $f ]] || cp "$f" "$prefix/licences/${doc##*:}.txt"
done

echo "$recipe" >"$stamp"
echo "windows-deps: built $(basename "$png"), $(basename "$gif") and musl's sin and cos into $prefix"
