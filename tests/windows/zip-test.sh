#!/usr/bin/env bash
# The Windows zip as a user gets it: unpacked into a folder of its own, egg-render.exe answers
# --help and draws the default picture, the one the native egg-render draws.
#   zip-test.sh ZIP NATIVE_EGG_RENDER        (WINEPREFIX: the suite's running Wine session)
set -euo pipefail

zip=$1 native=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

(cd "$work" && cmake -E tar xf "$zip")
for f in egg/egg-render.exe egg/README.txt; do
    [[ -f $work/$f ]] || { echo "the zip lacks $f" >&2; exit 1; }
done

# Wine's services keep the standard output they start with: files, never a pipe.
cd "$work/egg"
timeout 120 wine egg-render.exe --help >help.out 2>help.err ||
    { echo "egg-render.exe --help failed: $(cat help.err)" >&2; exit 1; }
grep -q '^usage: egg-render ' help.out || { echo "no usage in: $(cat help.out)" >&2; exit 1; }
timeout 120 wine egg-render.exe >render.out 2>render.err ||
    { echo "a default render failed: $(cat render.err)" >&2; exit 1; }
(cd "$work" && "$native" >/dev/null)
cmp "$work/egg.png" "$work/egg/egg.png" || { echo "egg.png differs from the native one" >&2; exit 1; }
echo "the zip's egg-render.exe works where it is unpacked"
