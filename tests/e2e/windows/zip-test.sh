#!/usr/bin/env bash
# The Windows zip as a user gets it: unpacked into a folder of its own on a fresh Wine prefix
# (nothing there from the suite's session), egg-render.exe answers --help and draws the
# default picture, the one the native egg-render draws; egg.exe is there beside it.
#   zip-test.sh ZIP NATIVE_EGG_RENDER
set -euo pipefail

zip=$1 native=$2
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$WINEPREFIX"
# Wine's services keep the standard output they start with: files, never a pipe.
timeout 300 wineboot -i </dev/null >"$work/wineboot.log" 2>&1 ||
    { echo "wineboot of a fresh prefix failed: $(cat "$work/wineboot.log")" >&2; exit 1; }

(cd "$work" && cmake -E tar xf "$zip")
for f in egg/egg-render.exe egg/egg.exe egg/README.txt; do
    [[ -f $work/$f ]] || { echo "the zip lacks $f" >&2; exit 1; }
done

cd "$work/egg"
timeout 120 wine egg-render.exe --help >help.out 2>help.err ||
    { echo "egg-render.exe --help failed: $(cat help.err)" >&2; exit 1; }
grep -q '^usage: egg-render ' help.out || { echo "no usage in: $(cat help.out)" >&2; exit 1; }
timeout 120 wine egg-render.exe >render.out 2>render.err ||
    { echo "a default render failed: $(cat render.err)" >&2; exit 1; }
(cd "$work" && "$native" >/dev/null)
cmp "$work/egg.png" "$work/egg/egg.png" || { echo "egg.png differs from the native one" >&2; exit 1; }
echo "the zip's egg-render.exe works where it is unpacked"
