#!/usr/bin/env bash
# The head of a file of benchmark figures: when, which build, on what, under what load, so that
# figures are compared only with figures taken beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "# make bench, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet HEAD 2>/dev/null || echo ' (with changes)')"
echo "processor: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) usable"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
