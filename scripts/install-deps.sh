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
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis
    emscripten nodejs
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
