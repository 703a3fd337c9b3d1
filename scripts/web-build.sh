#!/usr/bin/env bash
# Builds the web site into WEB_DIR/site: the page's program in its four forms (each in a build
# folder of its own under WEB_DIR, with the engine module, its tests and benchmarks) in
# site/program/FORM/, and the page's static files from the repository's site/.
# JOBS and EGG_WERROR are taken as the Makefile passes them.
#
# usage: scripts/web-build.sh WEB_DIR
set -euo pipefail

web=${1:?usage: web-build.sh WEB_DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$web"
web=$(cd "$web" && pwd)
jobs=${JOBS:-$(nproc)}
# Debian's node needs its own module folder for emcc's JavaScript tools.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The libraries are built once into the user's cache folder, outside every build folder, one
# prefix for each version of the recipe; builds at once share it.
cache=${EGG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orbelins-egg}
deps=$cache/web-deps-$(sha256sum "$root/scripts/web-deps.sh" | cut -c1-16)
mkdir -p "$cache"
flock "$cache/web-deps.lock" bash "$root/scripts/web-deps.sh" "$deps"

toolchain="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake"
# name, SIMD128, threads
forms=("plain OFF OFF" "simd ON OFF" "threads OFF ON" "simd-threads ON ON")
for form in "${forms[@]}"; do
    read -r name simd threads <<<"$form"
    cmake -S "$root" -B "$web/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DEGG_WERROR="${EGG_WERROR:-OFF}" -DEGG_WASM_SIMD="$simd" -DEGG_WASM_THREADS="$threads" \
        -DEGG_WEB_DEPS="$deps" -DEGG_PLATFORM=web >/dev/null
    cmake --build "$web/$name" -j "$jobs"
done

# The site is put together beside the old one and put in its place whole: the page's static
# files (the files at the top of site/ and its icons/), and the page's program in the four forms.
# The engine module stays in the build folders, for the tests that load it.
next="$web/site.next"
rm -rf "$next"
mkdir -p "$next"
find "$root/site" -maxdepth 1 -type f ! -name pick.js ! -name egg-worker.js -exec cp {} "$next/" \;
# The worker with the two scripts it imports inside it (see its head).
kImports="importScripts('messages.js', 'pick.js');"
grep -qxF "$kImports" "$root/site/egg-worker.js"
{
    cat "$root/site/messages.js" "$root/site/pick.js"
    grep -vxF "$kImports" "$root/site/egg-worker.js"
} >"$next/egg-worker.js"
# The icons, drawn by the engine module and kept in the repository (scripts/web-icons.js).
mkdir "$next/icons"
cp "$root"/site/icons/*.png "$next/icons/"
for form in "${forms[@]}"; do
    read -r name _ <<<"$form"
    mkdir -p "$next/program/$name"
    cp "$web/$name/bin/"egg-page.{js,wasm} "$next/program/$name/"
    if [[ -f $web/$name/bin/egg-page.worker.js ]]; then
        cp "$web/$name/bin/egg-page.worker.js" "$next/program/$name/"
    fi
done
# The service worker keeps one site's files together: its version is their digest, taken
# before it is written into any of them.
version=$(cd "$next" && find . -type f ! -name service-worker.js -print0 | sort -z |
    xargs -0 sha256sum | sha256sum | cut -c1-16)
# The page carries it too, to tell whether the worker in charge is of its own site.
sed -i "s/@SITE_VERSION@/$version/" "$next/service-worker.js" "$next/index.html"
rm -rf "$web/site"
mv "$next" "$web/site"
