#!/usr/bin/env bash
# Builds the Debian package of a build tree into a scratch folder, as `make package` does, and
# checks it as a distribution would: its name, the files a desktop program needs, Depends found
# from the libraries the binaries link, and lintian, appstreamcli and desktop-file-validate on
# what it holds.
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
    '-rw-r--r-- ./usr/share/metainfo/example.quellbrook.egg.metainfo.xml' \
    '-rw-r--r-- ./usr/share/doc/egg/copyright' '-rw-r--r-- ./usr/share/doc/egg/changelog.gz' \
    '-rw-r--r-- ./usr/share/man/man1/egg.1.gz' '-rw-r--r-- ./usr/share/man/man1/egg-render.1.gz'; do
    grep -qxF -- "$entry" "$scratch/contents" || fail "the package lacks $entry"
done
for side in 16 22 24 32 48 64 128 256 512; do
    entry="-rw-r--r-- ./usr/share/icons/hicolor/${side}x${side}/apps/egg.png"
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
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-wayland* ]] ||
    fail "Recommends lacks qt6-wayland: $(dpkg-deb -f "$deb" Recommends)"
# Stripped binaries: a package of debug information would be many times larger.
dpkg-deb -x "$deb" "$scratch/unpacked"
if readelf -S "$scratch/unpacked/usr/bin/egg" | grep -q '\.debug_info'; then
    fail "the packaged egg carries debug information"
fi

# What a distribution runs on a package: no error and no warning may remain.
lintian --info --tag-display-limit 0 --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian finds faults"; }
# Of its hints, those of unhardened or unstripped binaries count as faults here too.
if grep -E ' (hardening-[a-z-]+|binary-has-unneeded-section)( |$)' "$scratch/lintian.log" >&2; then
    fail "lintian finds binaries unhardened or not fully stripped"
fi
appstreamcli validate --no-net \
    "$scratch/unpacked/usr/share/metainfo/example.quellbrook.egg.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "the AppStream metainfo does not validate"; }
desktop-file-validate "$scratch/unpacked/usr/share/applications/egg.desktop" ||
    fail "the desktop entry does not validate"
echo "check-package: $(basename "$deb"), Depends: $depends"
