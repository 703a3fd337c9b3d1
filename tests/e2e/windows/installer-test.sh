#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the programs, the README and the
# licences in the chosen folder, the installed egg-render.exe runs, and the uninstaller takes
# away what was installed and nothing else: a user's file in that folder stays.
#   installer-test.sh SETUP.exe          (WINEPREFIX: the suite's running Wine session)
set -euo pipefail

setup=$1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
name=egg-installer-test-$$
folder=$WINEPREFIX/drive_c/$name
logs=$(mktemp -d)
trap 'rm -rf "$logs" "$folder"' EXIT
fail() { echo "$*" >&2; exit 1; }

# Wine's services keep the standard output they start with: files, never a pipe.
timeout 120 wine "$setup" /S "/D=C:\\$name" >"$logs/install.out" 2>&1 ||
    fail "the silent install failed: $(cat "$logs/install.out")"
for f in egg-render.exe README.txt uninstall.exe licences/libpng.txt; do
    [[ -f $folder/$f ]] || fail "the install lacks $f"
done
timeout 120 wine "C:\\$name\\egg-render.exe" --version >"$logs/version.out" 2>&1 ||
    fail "the installed egg-render.exe failed: $(cat "$logs/version.out")"
grep -q '^egg-render ' "$logs/version.out" || fail "no version in: $(cat "$logs/version.out")"

echo "a user's notes" >"$folder/notes.txt"
# _?= runs the uninstaller in place and waits for it; it cannot then remove itself.
timeout 120 wine "C:\\$name\\uninstall.exe" /S "_?=C:\\$name" >"$logs/uninstall.out" 2>&1 ||
    fail "the silent uninstall failed: $(cat "$logs/uninstall.out")"
left=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
[[ $left == "./notes.txt ./uninstall.exe " ]] || fail "after the uninstall the folder holds: $left"
echo "the installer installs, and the uninstaller removes only what it installed"
