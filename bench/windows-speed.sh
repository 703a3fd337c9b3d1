#!/usr/bin/env bash
# egg-render.exe under Wine against the native egg-render, and what Wine itself costs: the
# first wineboot of a fresh prefix, and a warm run (egg-render.exe --version with a persistent
# wineserver). The programs take turns round after round; each kind reports its median.
#
#   bench/windows-speed.sh [ROUNDS]
#
# EGG_RENDER and EGG_RENDER_EXE name the binaries (build/bin/egg-render and
# build-windows/bin/egg-render.exe by default).
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
exe=${EGG_RENDER_EXE:-build-windows/bin/egg-render.exe}
rounds=${1:-7}

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Wine's services keep the output they start with: files, never the terminal's pipe.
wineserver -p </dev/null >"$work/wineserver.log" 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
boot=$(elapsed wineboot -i </dev/null 2>"$work/wineboot.log")
wine "$exe" --version >"$work/out" 2>&1

run() {  # name, then the command
    local name=$1
    shift
    elapsed "$@" >>"$work/$name.us" 2>>"$work/err"
}

large=(--resolution 20000 --size 400x400)
for _ in $(seq "$rounds"); do
    run wine-version wine "$exe" --version
    run native-default "$render" --output "$work/n.png"
    run exe-default wine "$exe" --output 'Z:'"${work//\//\\}"'\w.png'
    run native-large "$render" "${large[@]}" --output "$work/n.png"
    run exe-large wine "$exe" "${large[@]}" --output 'Z:'"${work//\//\\}"'\w.png'
done

ms() { awk -v us="$(median "$work/$1.us")" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
ratio() {
    awk -v a="$(median "$work/$1.us")" -v b="$(median "$work/$2.us")" 'BEGIN { printf "%.2f", a / b }'
}
echo "first wineboot of a fresh prefix: $(awk -v us="$boot" 'BEGIN { printf "%.2f s", us / 1e6 }')"
echo "warm run, egg-render.exe --version: $(ms wine-version)"
echo "default picture: native $(ms native-default), egg-render.exe $(ms exe-default)," \
    "ratio $(ratio exe-default native-default)"
echo "resolution 20000: native $(ms native-large), egg-render.exe $(ms exe-large)," \
    "ratio $(ratio exe-large native-large)"
echo "(medians of $rounds interleaved rounds)"
