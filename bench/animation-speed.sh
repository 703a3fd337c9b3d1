#!/usr/bin/env bash
# Speed of egg-render's animations, as whole processes:
#  - frames a second of `--frames N --alpha 2:4 --output x.gif` at the default size and at
#    1024x1024, on one thread and on all cores;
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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

# The 120 single runs of the sweep, one PNG each, with the alpha of each frame.
singles() {
    local i
    for i in $(seq 0 119); do
        "$render" --alpha "$(awk -v i="$i" 'BEGIN { printf "%.17g", 2 + 2 * i / 119 }')" \
            --output "$work/single.png"
    done
}

kinds=(default-one default-all large-one large-all sweep-120 singles-120)
run_kind() {
    case $1 in
    default-one) "$render" --frames "$frames" --alpha 2:4 --threads 1 --output "$work/a.gif" ;;
    default-all) "$render" --frames "$frames" --alpha 2:4 --output "$work/a.gif" ;;
    large-one) "$render" --frames "$frames" --alpha 2:4 --size 1024x1024 --threads 1 \
        --output "$work/a.gif" ;;
    large-all) "$render" --frames "$frames" --alpha 2:4 --size 1024x1024 --output "$work/a.gif" ;;
    sweep-120) "$render" --frames 120 --alpha 2:4 --output "$work/a.gif" ;;
    singles-120) singles ;;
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

median() {
    sort -n "$work/$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
fps() { awk -v us="$(median "$1")" -v n="$frames" 'BEGIN { printf "%.0f", n / (us / 1e6) }'; }

echo "animations, median of $rounds rounds taken in turns"
printf '%-44s %8s frames/s\n' "400x400, one thread" "$(fps default-one)"
printf '%-44s %8s frames/s\n' "400x400, all cores" "$(fps default-all)"
printf '%-44s %8s frames/s\n' "1024x1024, one thread" "$(fps large-one)"
printf '%-44s %8s frames/s\n' "1024x1024, all cores" "$(fps large-all)"
sweep=$(median sweep-120) singles=$(median singles-120)
awk -v a="$sweep" -v b="$singles" 'BEGIN {
    printf "%-44s %8.1f ms\n", "--frames 120 --alpha 2:4, one GIF", a / 1000
    printf "%-44s %8.1f ms   %.1f times the one animation\n", "120 single runs, a PNG each", b / 1000, b / a
}'
