#!/usr/bin/env bash
# Builds the Debian package of a build tree into a scratch folder, as `make package` does, and
# lists it: its name, the files a desktop program needs, and Depends found from the libraries
# the binaries link.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/egg_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single egg_*.deb in: $(ls "$scratch")"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") =~ ^egg_[0-9][0-9.]*_${arch}\.deb$ ]] || fail "unexpected name $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$scratch/contents"
for entry in '-rwxr-xr-x ./usr/bin/egg' '-rwxr-xr-x ./usr/bin/egg-render' \
    '-rw-r--r-- ./usr/share/applications/egg.desktop' \
    '-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/egg.png' \
    '-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/egg.png' \
    '-rw-r--r-- ./usr/share/man/man1/egg.1.gz' '-rw-r--r-- ./usr/share/man/man1/egg-render.1.gz'; do
    grep -qxF -- "$entry" "$scratch/contents" || fail "the package lacks $entry"
done
unexpected=$(grep -v -e ' ./usr/bin/egg$' -e ' ./usr/bin/egg-render$' -e ' ./usr/share/' \
    -e '^d' "$scratch/contents" || true)
[[ -z $unexpected ]] || fail "the package holds more than the program: $unexpected"

[[ $(dpkg-deb -f "$deb" Package) == egg ]] || fail "the package is not named egg"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line, from "name (>= version) | other, ...".
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for library in libqt6widgets6 libqt6gui6 libqt6core6 zlib1g libgif7 libc6 libstdc++6 \
    qt6-qpa-plugins; do
    grep -qxF "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done
# The programs write PNG with their own encoder over zlib; libpng is for the tests alone.
if grep -qxF libpng16-16 <<<"$names"; then
    fail "Depends names libpng16-16, which neither program should link: $depends"
fi
# Stripped binaries: a package of debug information would be many times larger.
dpkg-deb -x "$deb" "$scratch/unpacked"
if readelf -S "$scratch/unpacked/usr/bin/egg" | grep -q '\.debug_info'; then
    fail "the packaged egg carries debug information"
fi
echo "check-package: $(basename "$deb"), Depends: $depends"
