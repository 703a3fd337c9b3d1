#!/usr/bin/env bash
# How closely the sin and cos the Windows programs could use agree with glibc's, bit for bit, on
# the arguments the engine takes them of (the integers up to 2^22, the grid angles of several
# resolutions): MinGW's own, musl's (which the Windows build links, from scripts/windows-deps.sh),
# and those of the two C runtime DLLs as Wine provides them.
#
#   bench/windows-sine-agreement.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/timing.sh"
bash "$root/scripts/windows-deps.sh"
deps=$root/build-windows/deps/prefix
cxx=(x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -ffp-contract=off -fno-fast-math -static)

g++ -std=c++20 -O2 -ffp-contract=off -fno-fast-math "$root/bench/sine_values.cpp" -o "$work/native"
"${cxx[@]}" "$root/bench/sine_values.cpp" -o "$work/mingw.exe"
"${cxx[@]}" "$root/bench/sine_values.cpp" "$deps/lib/libmusl-trig.a" -o "$work/musl.exe"

export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot -i >"$work/wineboot.log" 2>&1
"$work/native" write "$work/glibc.bin"
# Wine's services keep its standard output open: it goes to a file, never a pipe.
wine "$work/mingw.exe" write "$work/mingw.bin" >"$work/out" 2>&1
wine "$work/musl.exe" write "$work/musl.bin" >>"$work/out" 2>&1
wine "$work/mingw.exe" write "$work/ucrtbase.bin" ucrtbase.dll >>"$work/out" 2>&1
wine "$work/mingw.exe" write "$work/msvcrt.bin" msvcrt.dll >>"$work/out" 2>&1
wineserver -k || true

for kind in mingw musl ucrtbase msvcrt; do
    case $kind in
        mingw) echo "MinGW's libmingwex (x87 fsin) against glibc:" ;;
        musl) echo "musl's, built from Debian's source, against glibc:" ;;
        *) echo "Wine's $kind.dll against glibc:" ;;
    esac
    "$work/native" compare "$work/glibc.bin" "$work/$kind.bin"
done
