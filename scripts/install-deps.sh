#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Safe to run again: it only calls apt-get when a package is absent.
set -euo pipefail

packages=(
    g++ clang libclang-rt-14-dev cmake make ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libgmp-dev libgif-dev
    libspng-dev libdeflate-dev
    qt6-base-dev qt6-base-private-dev qt6-qpa-plugins fonts-dejavu-core
    xvfb xdotool xclip openbox x11-utils libxcb1-dev time
    xfsprogs
    desktop-file-utils dpkg-dev fakeroot groff-base
    weston qt6-wayland wl-clipboard lintian appstream
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis icoutils
    emscripten nodejs chromium
)

missing=()
# npm comes with some builds of nodejs and is a package of its own in Debian's.
if ! command -v npm >/dev/null; then
    missing+=(npm)
fi
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -gt 0 ]]; then
    echo "install-deps: installing ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' driver, playwright-core, from the npm registry into the tests' own
# node_modules, at the version the lock file names. It drives the chromium installed above;
# it downloads no browser of its own.
web_tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/web"
if [[ ! -f $web_tests/node_modules/playwright-core/package.json ]]; then
    echo "install-deps: installing playwright-core into $web_tests/node_modules"
    npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error
fi
