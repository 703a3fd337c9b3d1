#!/usr/bin/env bash
# Packs the Windows programs into a zip that runs where it is unpacked, and into an installer
# made with NSIS when INSTALLER is not "-".
#   pack.sh ZIP INSTALLER README COPYRIGHT DEPS_PREFIX VERSION ICON PROGRAM.exe...
# Every DLL a program (or a DLL it brings) imports is looked up among the cross toolchain's own;
# one found there goes into the zip, one that is not must be part of Windows itself, or the
# packing fails, so that a zip never lacks a DLL.
set -euo pipefail

zip=$1 installer=$2 readme=$3 copyright=$4 deps=$5 version=$6 icon=$7
shift 7
host=x86_64-w64-mingw32
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/egg
mkdir -p "$root"

# Windows' own DLLs that the programs may import.
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll winmm.dll ws2_32.dll
    ucrtbase.dll bcrypt.dll imm32.dll version.dll dwmapi.dll ntdll.dll "
# One space between names, so that the one ending a line above matches too.
system_dlls=" $(echo $system_dlls) "
search=(/usr/$host/lib /usr/lib/gcc/$host/*-posix "$deps/bin")

imports() {
    $host-objdump -p "$1" | awk '/DLL Name:/ { print tolower($3) }'
}

pending=("$@")
# The debugging information stays in the build folder.
for exe in "$@"; do
    $host-strip -o "$root/$(basename "$exe")" "$exe"
done
while ((${#pending[@]})); do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    for dll in $(imports "$file"); do
        [[ -f $root/$dll ]] && continue
        found=
        for dir in "${search[@]}"; do
            for candidate in "$dir"/*; do
                if [[ ${candidate,,} == "${dir,,}/$dll" ]]; then
                    found=$candidate
                fi
            done
        done
        if [[ -n $found ]]; then
            cp "$found" "$root/$dll"
            pending+=("$root/$dll")
        elif [[ $system_dlls != *" $dll "* ]]; then
            echo "pack.sh: $(basename "$file") imports $dll, which is neither Windows' own nor found" >&2
            exit 1
        fi
    done
done

# The README with Windows line ends, so that Notepad shows it as it is.
sed 's/$/\r/' "$readme" >"$root/README.txt"
# The program's own terms, and below the libraries'.
sed 's/$/\r/' "$copyright" >"$root/COPYRIGHT.txt"
if [[ -d $deps/licences ]]; then
    mkdir -p "$root/licences"
    for f in "$deps"/licences/*; do
        sed 's/$/\r/' "$f" >"$root/licences/$(basename "$f")"
    done
fi

rm -f "$zip.part"
(cd "$stage" && cmake -E tar cf "$zip.part" --format=zip egg)
mv "$zip.part" "$zip"

[[ $installer != - ]] || exit 0
# The installer's file list, for installing and for uninstalling exactly those files.
files=$stage/files.nsh
{
    echo '!ifdef INSTALL_FILES'
    echo 'SetOutPath "$INSTDIR"'
    for f in "$root"/*; do [[ -f $f ]] && echo "File \"$f\""; done
    if [[ -d $root/licences ]]; then
        echo 'SetOutPath "$INSTDIR\licences"'
        for f in "$root"/licences/*; do echo "File \"$f\""; done
    fi
    echo '!else'
    (cd "$root" && find . -type f | sed 's|^\./||; s|/|\\|g' | sort) |
        while read -r f; do echo "!insertmacro \${FILE_ACTION} \"$f\""; done
    echo '!endif'
} >"$files"
window=()
[[ -f $root/egg.exe ]] && window=(-DWINDOW_PROGRAM)
rm -f "$installer.part"
# Four numbers, as Windows' version information takes them.
version4=$version
while [[ $(tr -cd . <<<"$version4" | wc -c) -lt 3 ]]; do version4+=.0; done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DICON="$icon" -DFILES="$files" \
    -DOUTFILE="$installer.part" -DSETUP_NAME="$(basename "$installer")" \
    -DVERSION_STRINGS="$here/version-strings.pl" "${window[@]}" \
    "$here/installer.nsi" >"$stage/makensis.log" ||
    { cat "$stage/makensis.log" >&2; exit 1; }
mv "$installer.part" "$installer"
