#!/usr/bin/env bash
# Whole egg-render processes, in rounds: each round runs every kind once, so that a change in
# the machine's load falls on all kinds alike, and each kind reports the median of its runs
# (wall time from the shell's clock, and the peak resident memory GNU time reports).
#   - a large draw, `--resolution 20000 --size 400x400 --output x.png`, on one thread and on
#     all the CPUs the process may use;
#   - the poster, `--size 16384x16384 --radius 140 --resolution 30000`, with `--output` and
#     with `--stats`;
#   - the cell-by-cell yardstick the poster is held to, `--plain --resolution 4000`.
#
#   bench/process-speed.sh [ROUNDS]
#
# EGG_RENDER names the binary; EGG_RESOLUTION another resolution than 20000 for the large draw.
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
rounds=${1:-5}
resolution=${EGG_RESOLUTION:-20000}
poster=(--size 16384x16384 --radius 140 --resolution 30000)

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

run() {  # name, then the arguments
    local name=$1
    shift
    local microseconds
    microseconds=$(elapsed /usr/bin/time -f '%M' -o "$work/time" "$render" "$@")
    awk -v us="$microseconds" 'BEGIN { printf "%.3f\n", us / 1e6 }' >>"$work/$name.s"
    cat "$work/time" >>"$work/$name.kb"
}

run warm-up --resolution "$resolution" --output "$work/x.png"
for _ in $(seq "$rounds"); do
    run one --resolution "$resolution" --size 400x400 --threads 1 --output "$work/x.png"
    run all --resolution "$resolution" --size 400x400 --output "$work/x.png"
    run poster "${poster[@]}" --output "$work/p.png"
    run poster-stats "${poster[@]}" --stats
done
run plain --plain --resolution 4000 --output "$work/q.png"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$(median "$work/$1.kb")" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
one=$(median "$work/one.s") all=$(median "$work/all.s") plain=$(median "$work/plain.s")
png=$(median "$work/poster.s") stats=$(median "$work/poster-stats.s")

echo "medians of $rounds rounds ($(nproc) CPUs for this process), seconds"
printf '%-44s %6s\n' "--resolution $resolution, --threads 1" "$one"
printf '%-44s %6s   %s times faster\n' "--resolution $resolution, all CPUs" "$all" "$(ratio "$one" "$all")"
printf '%-44s %6s   %s peak\n' "poster --output" "$png" "$(mib poster)"
printf '%-44s %6s   %s peak, %s times the PNG run\n' "poster --stats" "$stats" \
    "$(mib poster-stats)" "$(ratio "$stats" "$png")"
printf '%-44s %6s   the poster takes %s of it (one run)\n' "--plain --resolution 4000" \
    "$plain" "$(ratio "$png" "$plain")"
