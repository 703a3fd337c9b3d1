#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Safe to run again: it only calls apt-get when a package is absent.
#
#   scripts/install-deps.sh [GROUP...]     (default: all of them)
#
#   build     the Linux desktop build: compilers, Qt and the libraries, and those its tests
#             and benchmarks link
#   windows   the Windows cross build (make windows)
#   web       the WebAssembly build (make web)
#   test      what the suite runs beside the builds: display servers, Wine's desktop tools,
#             the packaging checks, the browser and its driver
set -euo pipefail

declare -A groups=(
    [build]="g++ clang libclang-rt-14-dev cmake make ninja-build pkg-config
        libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libgmp-dev libgif-dev
        libspng-dev libdeflate-dev qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libxcb1-dev"
    [windows]="cmake make ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
        nsis"
    [web]="cmake make ninja-build emscripten nodejs"
    [test]="fonts-dejavu-core xvfb xdotool xclip openbox x11-utils time xfsprogs
        desktop-file-utils dpkg-dev fakeroot groff-base weston qt6-wayland wl-clipboard lintian
        appstream nodejs chromium icoutils"
)
wanted=("$@")
if [[ ${#wanted[@]} -eq 0 ]]; then
    wanted=(build windows web test)
fi
packages=()
for group in "${wanted[@]}"; do
    [[ -v groups[$group] ]] || { echo "install-deps: no group '$group'" >&2; exit 2; }
    read -r -a members <<<"$(echo ${groups[$group]})"
    packages+=("${members[@]}")
done

testing=false
for group in "${wanted[@]}"; do
    [[ $group == test ]] && testing=true
done

missing=()
# npm comes with some builds of nodejs and is a package of its own in Debian's.
if $testing && ! command -v npm >/dev/null; then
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
web_tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/e2e/web"
if $testing && [[ ! -f $web_tests/node_modules/playwright-core/package.json ]]; then
    echo "install-deps: installing playwright-core into $web_tests/node_modules"
    npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error
fi
