#!/usr/bin/env bash
# Whole-process times of `egg-render --resolution 4000 --size 400x400 --output x.png`: the
# cell-by-cell path, one thread, one and two threads on the same two cores, and all cores.
# Each kind runs in blocks, as hyperfine does: three runs that only warm the caches and wake
# the cores, then the timed ones. The blocks of the pair on two cores take turns twice, so
# that a change in the machine's load falls on both alike; each kind reports the median of
# its timed runs.
#
#   bench/process-speed.sh [RUNS]
#
# EGG_RENDER names the binary, EGG_CORES the two cores (0,1) and EGG_RESOLUTION another
# resolution than 4000.
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
runs=${1:-10}
cores=${EGG_CORES:-0,1}
resolution=${EGG_RESOLUTION:-4000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

block() {  # name, timed runs, then the command
    local name=$1 count=$2
    shift 2
    for _ in 1 2 3; do
        "$@" --resolution "$resolution" --size 400x400 --output "$work/$name.png"
    done
    for _ in $(seq "$count"); do
        elapsed "$@" --resolution "$resolution" --size 400x400 --output "$work/$name.png" >>"$work/$name"
    done
}

median_ms() {
    sort -n "$work/$1" | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

block plain 3 "$render" --plain --threads 1
block one "$runs" "$render" --threads 1
for _ in 1 2; do
    block pinned-one "$runs" taskset -c "$cores" "$render" --threads 1
    block pinned-two "$runs" taskset -c "$cores" "$render" --threads 2
done
block all "$runs" "$render"

plain=$(median_ms plain) one=$(median_ms one) all=$(median_ms all)
pinned_one=$(median_ms pinned-one) pinned_two=$(median_ms pinned-two)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "resolution $resolution, median of $runs runs (on two cores: of $((2 * runs)); plain: of 3), in ms"
printf '%-34s %8s\n' "--plain" "$plain"
printf '%-34s %8s   %s times faster than --plain\n' "--threads 1" "$one" "$(ratio "$plain" "$one")"
printf '%-34s %8s\n' "--threads 1 on cores $cores" "$pinned_one"
printf '%-34s %8s   %s times faster than one thread there\n' "--threads 2 on cores $cores" \
    "$pinned_two" "$(ratio "$pinned_one" "$pinned_two")"
printf '%-34s %8s\n' "all cores" "$all"
