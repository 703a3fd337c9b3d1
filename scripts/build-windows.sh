#!/usr/bin/env bash
# Cross-builds the Windows programs and their zip.
#   scripts/build-windows.sh [BUILD_DIR]       (default: build-windows)
# BUILD_TYPE, EGG_WERROR and JOBS are taken as `make` takes them. The libraries come from
# scripts/windows-deps.sh, built once into build-windows/deps.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")
deps=$root/build-windows/deps

# Two builds at once (make windows beside make test) share the libraries' prefix.
mkdir -p "$deps"
flock "$deps/.lock" bash "$root/scripts/windows-deps.sh" "$deps"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DEGG_WINDOWS_DEPS="$deps/prefix" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DEGG_WERROR="${EGG_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
