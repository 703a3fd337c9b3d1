#!/usr/bin/env bash
# Speed of egg-render's animations, as whole processes:
#  - frames a second of `--frames N --alpha 2:4 --output x.gif` (one grid, recoloured frame by
#    frame) and of `--radius 10:40` (every frame drawn), at the default size and at 1024x1024,
#    on one thread and on all cores;
#  - `--frames 120 --alpha 2:4` at the default size against the 120 single runs that it
#    replaces, each writing one PNG.
# The kinds take turns round after round, so that a change in the machine's load falls on all
# alike, and each reports the median of its rounds.
#
#   bench/animation-speed.sh [ROUNDS]
#
# EGG_RENDER names the binary, EGG_FRAMES the frames of the frame-rate runs (240).
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
rounds=${1:-5}
frames=${EGG_FRAMES:-240}

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# The 120 single runs of the sweep, one PNG each, with the alpha of each frame.
singles() {
    local i
    for i in $(seq 0 119); do
        "$render" --alpha "$(awk -v i="$i" 'BEGIN { printf "%.17g", 2 + 2 * i / 119 }')" \
            --output "$work/single.png"
    done
}

# An alpha sweep recolours one drawn grid; a radius sweep draws every frame.
kinds=()
for sweep in alpha radius; do
    for size in 400x400 1024x1024; do
        for threads in one all; do
            kinds+=("$sweep-$size-$threads")
        done
    done
done
kinds+=(sweep-120 singles-120)
run_kind() {
    case $1 in
    sweep-120) "$render" --frames 120 --alpha 2:4 --output "$work/a.gif" ;;
    singles-120) singles ;;
    *)
        local sweep size threads
        IFS=- read -r sweep size threads <<<"$1"
        local range=2:4 thread_option=()
        [[ $sweep == radius ]] && range=10:40
        [[ $threads == one ]] && thread_option=(--threads 1)
        "$render" --frames "$frames" "--$sweep" "$range" --size "$size" "${thread_option[@]}" \
            --output "$work/a.gif"
        ;;
    esac
}

for kind in "${kinds[@]}"; do  # one run each to warm the caches
    run_kind "$kind" >/dev/null
done
for _ in $(seq "$rounds"); do
    for kind in "${kinds[@]}"; do
        elapsed run_kind "$kind" >>"$work/$kind"
    done
done

fps() { awk -v us="$(median "$work/$1")" -v n="$frames" 'BEGIN { printf "%.0f", n / (us / 1e6) }'; }

echo "animations of $frames frames, median of $rounds rounds taken in turns, in frames/s"
printf '%-24s %12s %12s %12s %12s\n' "" "400x400" "" "1024x1024" ""
printf '%-24s %12s %12s %12s %12s\n' "" "one thread" "all cores" "one thread" "all cores"
for sweep in alpha radius; do
    label="--alpha 2:4"
    [[ $sweep == radius ]] && label="--radius 10:40"
    printf '%-24s %12s %12s %12s %12s\n' "$label" "$(fps "$sweep-400x400-one")" \
        "$(fps "$sweep-400x400-all")" "$(fps "$sweep-1024x1024-one")" "$(fps "$sweep-1024x1024-all")"
done
sweep=$(median "$work/sweep-120") singles=$(median "$work/singles-120")
awk -v a="$sweep" -v b="$singles" 'BEGIN {
    printf "%-44s %8.1f ms\n", "--frames 120 --alpha 2:4, one GIF", a / 1000
    printf "%-44s %8.1f ms   %.1f times the one animation\n", "120 single runs, a PNG each", b / 1000, b / a
}'
