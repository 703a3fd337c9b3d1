#!/usr/bin/env bash
# The WebAssembly engine against the desktop's, in rounds that run every kind once, so that a
# change in the machine's load falls on all alike; each kind reports the median over rounds
# of egg-draw-time's median draw (the same program built twice: natively, and for
# WebAssembly run by node, whose engine is the page's). Then the ratios the web page is held
# to, and how far the WebAssembly C library's sines and cosines agree with glibc's.
#   - the default draw (resolution 720, 400x400) on one thread, native and in each form;
#   - 2000x2000 at resolution 8000 on all the CPUs, native and in the threaded forms.
#
#   bench/web-speed.sh [ROUNDS]
#
# EGG_RENDER names the desktop's egg-render (egg-draw-time and egg-trig-table lie beside it);
# EGG_WEB_DIR the web build (the Makefile's WEB_DIR).
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
bin=$(dirname "$render")
web=${EGG_WEB_DIR:-build-web}
rounds=${1:-7}
node=(node --no-experimental-fetch)

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

run() {  # name, program..., then width height resolution threads draws
    local name=$1
    shift
    "$@" >>"$work/$name.ms"
}

small=(400 400 720)
large=(2000 2000 8000)
for _ in $(seq "$rounds"); do
    run default-native "$bin/egg-draw-time" "${small[@]}" 1 15
    for form in plain simd; do
        run "default-$form" "${node[@]}" "$web/$form/bin/egg-draw-time.js" "${small[@]}" 1 15
    done
    run large-native "$bin/egg-draw-time" "${large[@]}" 0 5
    for form in threads simd-threads; do
        run "large-$form" "${node[@]}" "$web/$form/bin/egg-draw-time.js" "${large[@]}" 0 5
    done
done

ratio() {  # the median of $1 over that of $2
    awk -v a="$(median "$work/$1.ms")" -v b="$(median "$work/$2.ms")" \
        'BEGIN { printf "%.2f", a / b }'
}

echo "web engine against the desktop's, medians of $rounds rounds (ms a draw)"
for kind in default-native default-plain default-simd large-native large-threads \
    large-simd-threads; do
    printf '  %-20s %10s\n' "$kind" "$(median "$work/$kind.ms")"
done
echo "  the default draw, one thread: SIMD128 $(ratio default-simd default-native) times" \
    "native (target 3), plain $(ratio default-plain default-native)"
echo "  2000x2000 at 8000, all CPUs: SIMD128 $(ratio large-simd-threads large-native) times" \
    "native (target 4), plain $(ratio large-threads large-native)"

echo "sines and cosines of the WebAssembly build (musl) against glibc:"
"${node[@]}" "$web/plain/bin/egg-trig-table.js" "$work/wasm.trig"
"$bin/egg-trig-table" "$work/native.trig"
"$bin/egg-trig-table" --compare "$work/wasm.trig" "$work/native.trig" | sed 's/^/  /'
