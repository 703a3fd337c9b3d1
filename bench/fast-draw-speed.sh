#!/usr/bin/env bash
# The fast draw against the default draw and the full walk, on one thread, in rounds that run
# every kind once, so that a change in the machine's load falls on all alike; each kind reports
# its median. The engine alone is egg-draw-time's median draw (natively and, where the web build
# is there, for WebAssembly under node); whole processes are egg-render and, where it is built,
# egg-render.exe under Wine, writing the PNG.
#   - resolution 2147483647 on 400x400 against the default draw (720): at most 10 times, and
#     under 0.1 s of engine time;
#   - resolution 100000 on 1000x800 against the default draw there: at most 10 times;
#   - the default draw against the full walk (the draw as it was): no slower;
#   - resolution 20000, where the full walk used to be, for the record.
#
#   bench/fast-draw-speed.sh [ROUNDS]
#
# EGG_RENDER names the desktop's egg-render (egg-draw-time lies beside it), EGG_WEB_DIR the web
# build, EGG_RENDER_EXE egg-render.exe.
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
bin=$(dirname "$render")
web=${EGG_WEB_DIR:-build-web}
exe=${EGG_RENDER_EXE:-build/windows/bin/egg-render.exe}
rounds=${1:-5}
node=(node --no-experimental-fetch)

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# name, then width height resolution, then egg-render's arguments beyond them
kinds=(
    "default 400 400 720"
    "default-walked 400 400 720 --full-walk"
    "most 400 400 2147483647"
    "default-1000x800 1000 800 720"
    "r100000-1000x800 1000 800 100000"
    "r20000 400 400 20000"
    "r20000-walked 400 400 20000 --full-walk"
)
forms=()
for form in plain simd; do
    [[ -f $web/$form/bin/egg-draw-time.js ]] && forms+=("$form")
done
windows=false
if [[ -f $exe ]] && command -v wine >/dev/null; then
    windows=true
    export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >"$work/wineserver.log" 2>&1
    trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    wineboot -i </dev/null >"$work/wineboot.log" 2>&1
fi

for _ in $(seq "$rounds"); do
    for kind in "${kinds[@]}"; do
        read -r name width height resolution extra <<<"$kind"
        walk=${extra:+full-walk}
        "$bin/egg-draw-time" "$width" "$height" "$resolution" 1 3 $walk >>"$work/engine-$name.ms"
        for form in "${forms[@]}"; do
            "${node[@]}" "$web/$form/bin/egg-draw-time.js" "$width" "$height" "$resolution" 1 3 \
                $walk >>"$work/$form-$name.ms"
        done
        args=(--size "${width}x$height" --resolution "$resolution" --threads 1 $extra)
        elapsed "$render" "${args[@]}" --output "$work/n.png" >>"$work/process-$name.us"
        if $windows; then
            elapsed wine "$exe" "${args[@]}" --output 'Z:'"${work//\//\\}"'\w.png' \
                >>"$work/exe-$name.us"
        fi
    done
done

value() {  # side, kind: the median, in ms
    local file=$work/$1-$2
    if [[ -f $file.ms ]]; then median "$file.ms"; else
        awk -v us="$(median "$file.us")" 'BEGIN { printf "%.1f", us / 1000 }'
    fi
}
ratio() { awk -v a="$(value "$1" "$2")" -v b="$(value "$1" "$3")" 'BEGIN { printf "%.2f", a / b }'; }

sides=(engine)
for form in "${forms[@]}"; do sides+=("$form"); done
sides+=(process)
$windows && sides+=(exe)
echo "the fast draw, one thread, medians of $rounds interleaved rounds (ms; engine: egg-draw-time," \
    "plain/simd: the same under node, process: egg-render, exe: egg-render.exe under Wine)"
printf '  %-18s' kind
for side in "${sides[@]}"; do printf ' %10s' "$side"; done
echo
for kind in "${kinds[@]}"; do
    read -r name _ <<<"$kind"
    printf '  %-18s' "$name"
    for side in "${sides[@]}"; do printf ' %10s' "$(value "$side" "$name")"; done
    echo
done
for side in "${sides[@]}"; do
    echo "  $side: 2147483647 on 400x400 $(ratio "$side" most default) times the default" \
        "(target 10); 100000 on 1000x800 $(ratio "$side" r100000-1000x800 default-1000x800)" \
        "times its default (target 10); the default $(ratio "$side" default default-walked)" \
        "times the full walk's (target 1); at 20000 $(ratio "$side" r20000 r20000-walked) times"
done
