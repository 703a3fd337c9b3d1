#!/usr/bin/env bash
# Records what `make install` put in place, and removes it again.
#
#   scripts/uninstall.sh --record BUILD_DIR   after cmake --install: each file CMake listed as
#                                              installed (install_manifest.txt), where it landed
#                                              (under DESTDIR) and the checksum of its bytes
#   scripts/uninstall.sh BUILD_DIR             removes each recorded file that still holds
#                                              those bytes
#
# A file that changed since, or that another install put there since, is not the one installed,
# and stays, named; folders stay too, since others' files may share them.
set -euo pipefail
record=false
if [[ ${1:-} == --record ]]; then
    record=true
    shift
fi
build=${1:?usage: uninstall.sh [--record] BUILD_DIR}
list=$build/installed-files.txt

if $record; then
    manifest=$build/install_manifest.txt
    [[ -f $manifest ]] || { echo "uninstall: $manifest is missing" >&2; exit 2; }
    while IFS= read -r path || [[ -n $path ]]; do
        [[ -n $path ]] && sha256sum -- "${DESTDIR:-}$path"
    done <"$manifest" >"$list.new"
    mv -f -- "$list.new" "$list"
    exit 0
fi

if [[ ! -f $list ]]; then
    echo "uninstall: nothing was installed from $build" >&2
    exit 2
fi
removed=0
kept=0
while IFS= read -r line || [[ -n $line ]]; do
    sum=${line%% *}
    path=${line#*  }
    [[ -f $path && ! -L $path ]] || continue
    if [[ $(sha256sum -- "$path") == "$sum  $path" ]]; then
        rm -f -- "$path"
        removed=$((removed + 1))
    else
        echo "uninstall: kept $path, which changed since it was installed" >&2
        kept=$((kept + 1))
    fi
done <"$list"
rm -f -- "$list"
echo "uninstall: removed $removed files"
