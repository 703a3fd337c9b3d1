#!/usr/bin/env bash
# What writing the outputs durably costs, as whole egg-render processes against a baseline
# binary (an earlier build), in one sitting: the two take turns round after round, so that a
# change in the machine's load falls on both alike, and each reports the median of its rounds.
#   - 1000 numbered frames, `--frames 1000 --alpha 2:4 --output f%04d.png`, over the frames of
#     the run before;
#   - one default picture, `--output egg.png`, over the one before;
#   - a small picture and its trace, `--output p.png --trace p.txt`, over the pair before: two
#     files, which go in place as one.
# The files go to the scratch folder, on the disk that holds the system's temporary folder
# (TMPDIR=/another/disk for another).
#
#   bench/output-durability.sh [ROUNDS]
#
# EGG_RENDER names the binary; EGG_RENDER_BASELINE the binary to compare it with (without one,
# only EGG_RENDER's times are shown).
set -euo pipefail

render=${EGG_RENDER:-build/bin/egg-render}
baseline=${EGG_RENDER_BASELINE:-}
rounds=${1:-7}

source "$(dirname "${BASH_SOURCE[0]}")/timing.sh"

binaries=(render)
[[ -n $baseline ]] && binaries+=(baseline)
binary() { if [[ $1 == render ]]; then echo "$render"; else echo "$baseline"; fi; }

frames() { "$(binary "$1")" --frames 1000 --alpha 2:4 --output "$work/$1-frames/f%04d.png"; }
picture() { "$(binary "$1")" --output "$work/$1-egg.png"; }
pair() { "$(binary "$1")" --resolution 60 --output "$work/$1-p.png" --trace "$work/$1-p.txt"; }

for b in "${binaries[@]}"; do  # one run each to warm the caches, and the old files
    mkdir -p "$work/$b-frames"
    frames "$b"
    picture "$b"
    pair "$b"
done
for _ in $(seq "$rounds"); do
    for b in "${binaries[@]}"; do
        elapsed frames "$b" >>"$work/$b.frames"
        elapsed picture "$b" >>"$work/$b.picture"
        elapsed pair "$b" >>"$work/$b.pair"
    done
done

ms() { awk -v us="$(median "$work/$1")" 'BEGIN { printf "%8.1f ms", us / 1000 }'; }
ratio() { awk -v a="$(median "$work/$1")" -v b="$(median "$work/$2")" 'BEGIN { printf "%.2f", a / b }'; }

echo "durable outputs, median of $rounds rounds taken in turns ($(df --output=fstype "$work" | tail -1) at $work)"
for kind in frames picture pair; do
    label="--frames 1000 --alpha 2:4, a PNG a frame"
    [[ $kind == picture ]] && label="one default picture"
    [[ $kind == pair ]] && label="a picture and its trace"
    if [[ -n $baseline ]]; then
        printf '%-44s %s   %s times the baseline (%s)\n' "$label" "$(ms "render.$kind")" \
            "$(ratio "render.$kind" "baseline.$kind")" "$(ms "baseline.$kind" | tr -s ' ')"
    else
        printf '%-44s %s\n' "$label" "$(ms "render.$kind")"
    fi
done
