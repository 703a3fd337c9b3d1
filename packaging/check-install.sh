#!/usr/bin/env bash
# Installs a build tree into a scratch DESTDIR as a user would, then checks that the desktop
# program is all there: binaries, desktop entry, icons and man pages, and that the installed
# egg-render draws what the built one draws.
set -euo pipefail
build=$1
prefix=/usr/local
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
DESTDIR="$scratch/root" bash "$(dirname "$0")/../scripts/uninstall.sh" --record "$build" ||
    fail "the install could not be recorded"
root=$scratch/root$prefix

for file in bin/egg bin/egg-render; do
    [[ -x $root/$file ]] || fail "$file is not installed as an executable"
done
sides=(16 22 24 32 48 64 128 256 512)
for file in share/applications/egg.desktop share/metainfo/example.quellbrook.egg.metainfo.xml \
    share/doc/egg/copyright share/doc/egg/changelog.gz \
    share/man/man1/egg.1.gz share/man/man1/egg-render.1.gz; do
    [[ -s $root/$file ]] || fail "$file is missing or empty"
done

desktop-file-validate "$root/share/applications/egg.desktop" ||
    fail "the desktop entry does not validate"
icon=$(sed -n 's/^Icon=//p' "$root/share/applications/egg.desktop")
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/share/applications/egg.desktop")
[[ -f $root/share/icons/hicolor/48x48/apps/$icon.png ]] || fail "no icon named $icon"
[[ -x $root/bin/$exec_name ]] || fail "the desktop entry starts $exec_name, which is not installed"

# An icon is a PNG of its own size: the signature, then IHDR's width and height.
png_size() { od -An -tx1 -j16 -N8 "$1" | tr -d ' \n'; }
png_signature() { od -An -tx1 -N8 "$1" | tr -d ' \n'; }
# Colour type 6, RGB with alpha: the egg on a transparent ground.
png_colour_type() { od -An -tu1 -j25 -N1 "$1" | tr -d ' \n'; }
for side in "${sides[@]}"; do
    file=$root/share/icons/hicolor/${side}x${side}/apps/egg.png
    [[ -s $file ]] || fail "no ${side}x${side} icon"
    [[ $(png_signature "$file") == 89504e470d0a1a0a ]] || fail "the ${side}x${side} icon is no PNG"
    expected=$(printf '%08x%08x' "$side" "$side")
    [[ $(png_size "$file") == "$expected" ]] || fail "the ${side}x${side} icon is $(png_size "$file")"
    [[ $(png_colour_type "$file") == 6 ]] || fail "the ${side}x${side} icon has no alpha channel"
done

# The man pages read without a roff warning.
for page in egg egg-render; do
    warnings=$(gzip -dc "$root/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "man page $page: $warnings"
done

# The installed egg-render runs from its installed place and draws the built one's picture.
args=(--size 64x48 --radius 5 --equation squares)
(cd "$scratch" && "$root/bin/egg-render" "${args[@]}" --output installed.png) ||
    fail "the installed egg-render failed"
(cd "$scratch" && "$build/bin/egg-render" "${args[@]}" --output built.png)
cmp -s "$scratch/installed.png" "$scratch/built.png" ||
    fail "the installed egg-render draws another picture"
missing=$(ldd "$root/bin/egg" "$root/bin/egg-render" | grep 'not found' || true)
[[ -z $missing ]] || fail "installed binaries miss libraries: $missing"
echo "check-install: $(find "$scratch/root" -type f | wc -l) files installed under $prefix"

# Uninstalling removes every file the install put there and nothing else: a file of the user's
# in a shared folder, an installed file changed since, and the folders stay.
echo mine >"$root/share/applications/users-own.desktop"
echo edited >>"$root/share/doc/egg/copyright"
listed=$(grep -c "" "$build/install_manifest.txt")
bash "$(dirname "$0")/../scripts/uninstall.sh" "$build" >"$scratch/uninstall.log" 2>&1 ||
    { cat "$scratch/uninstall.log" >&2; fail "uninstall failed"; }
grep -qx "uninstall: removed $((listed - 1)) files" "$scratch/uninstall.log" ||
    fail "uninstall said: $(cat "$scratch/uninstall.log")"
grep -q "kept $root/share/doc/egg/copyright, which changed" "$scratch/uninstall.log" ||
    fail "uninstall did not name the changed file it kept"
left=$(find "$scratch/root" ! -type d ! -name users-own.desktop ! -name copyright)
[[ -z $left ]] || fail "uninstall left: $left"
[[ -f $root/share/applications/users-own.desktop ]] || fail "uninstall removed a file it did not install"
