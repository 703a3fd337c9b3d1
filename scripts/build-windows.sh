#!/usr/bin/env bash
# Cross-builds the Windows programs and their zip.
#   scripts/build-windows.sh [BUILD_DIR]       (default: build-windows)
# BUILD_TYPE, EGG_WERROR and JOBS are taken as `make` takes them; EGG_TESTS=ON adds the Windows
# tools that the Linux suite runs under Wine, which the product build leaves out. The libraries come from
# scripts/windows-deps.sh, built once into the user's cache folder (EGG_CACHE, by default
# ${XDG_CACHE_HOME:-~/.cache}/orbelins-egg), outside every build folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build-windows}")
# One prefix for each version of the recipe, so that checkouts with different ones never
# rebuild a prefix another build is linking against.
cache=${EGG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orbelins-egg}
deps=$cache/windows-deps-$(sha256sum "$root/scripts/windows-deps.sh" | cut -c1-16)

# Builds at once (make windows beside make test, or of several checkouts) share the prefix.
mkdir -p "$deps"
flock "$deps/.lock" bash "$root/scripts/windows-deps.sh" "$deps"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DEGG_WINDOWS_DEPS="$deps/prefix" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DEGG_WERROR="${EGG_WERROR:-OFF}" -DEGG_PLATFORM=win32 -DEGG_TESTS="${EGG_TESTS:-OFF}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
