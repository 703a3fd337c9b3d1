#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the programs, the README and the
# licences in the chosen folder, a Start-menu shortcut that starts the window in it, and an
# Uninstall entry that names the icon, publisher, version and size; the installed
# egg-render.exe runs. The uninstaller takes away what was installed and nothing else: a
# user's file in that folder stays. Into a folder whose parents did not exist, with
# egg-render on the PATH: the uninstaller removes the folders it made and gives the PATH back
# as it was, also after an install over the first.
# The installed README.txt is the user's (README of the packaging); the uninstaller has
# setup.exe's manifest and version texts of its own.
#   installer-test.sh SETUP.exe SHORTCUT_INFO.exe VERSION README.txt
#                                        (WINEPREFIX: the suite's running Wine session)
set -euo pipefail

setup=$1 shortcut_info=$2 version=$3 readme=$4
source "$(dirname "${BASH_SOURCE[0]}")/installer-lib.sh"
unset DISPLAY WAYLAND_DISPLAY
name=egg-installer-test-$$
folder=$WINEPREFIX/drive_c/$name
nested=$WINEPREFIX/drive_c/$name-nested
logs=$(mktemp -d)
path_before=
# The prefix is the suite's: its PATH goes back as it was, whatever the test got to.
cleanup() {
    if [[ -n $path_before ]]; then
        wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$path_before" /f \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$logs" "$folder" "$nested"
}
trap cleanup EXIT
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Orbelin\'s\ Egg.lnk

# Wine's services keep the standard output they start with: files, never a pipe.
timeout 120 wine "$setup" /S "/D=C:\\$name" >"$logs/install.out" 2>&1 ||
    fail "the silent install failed: $(cat "$logs/install.out")"
for f in egg.exe egg-render.exe README.txt uninstall.exe licences/libpng.txt; do
    [[ -f $folder/$f ]] || fail "the install lacks $f"
done
timeout 120 wine "C:\\$name\\egg-render.exe" --version >"$logs/version.out" 2>&1 ||
    fail "the installed egg-render.exe failed: $(cat "$logs/version.out")"
grep -q '^egg-render ' "$logs/version.out" || fail "no version in: $(cat "$logs/version.out")"

# The README for users, with Windows line ends so that Notepad shows its lines.
sed 's/$/\r/' "$readme" | cmp -s - "$folder/README.txt" ||
    fail "the installed README.txt is not the user's README"
# The uninstaller as Explorer and the loader read it: setup.exe's manifest, its own texts.
manifest() { wrestool -x --raw --type=24 --name=1 "$1"; }
[[ -n $(manifest "$setup") && $(manifest "$folder/uninstall.exe") == "$(manifest "$setup")" ]] ||
    fail "the uninstaller's manifest is not setup.exe's"
version_text() {
    x86_64-w64-mingw32-windres -i "$1" -O rc | sed -n "s/^ *VALUE \"$2\", \"\(.*\)\"\$/\1/p"
}
for key_expected in "FileDescription:Orbelin's Egg $version Uninstaller" \
    "OriginalFilename:uninstall.exe" "ProductName:Orbelin's Egg" "FileVersion:$version"; do
    got=$(version_text "$folder/uninstall.exe" "${key_expected%%:*}")
    [[ $got == "${key_expected#*:}" ]] || fail "the uninstaller's ${key_expected%%:*} is '$got'"
done
[[ $(version_text "$setup" FileDescription) == "Orbelin's Egg $version Setup" ]] ||
    fail "setup.exe's FileDescription is '$(version_text "$setup" FileDescription)'"

# The shortcut as the shell reads it: the window, started in the installation's folder.
[[ -f $shortcut ]] || fail "no Start-menu shortcut"
timeout 120 wine "$shortcut_info" "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orbelin's Egg.lnk" \
    >"$logs/shortcut.out" 2>&1 || fail "the shortcut cannot be read: $(cat "$logs/shortcut.out")"
tr -d '\r' <"$logs/shortcut.out" >"$logs/shortcut.txt"
expected_shortcut="target C:\\$name\\egg.exe
arguments 
folder C:\\$name
icon C:\\$name\\egg.exe,0"
[[ $(cat "$logs/shortcut.txt") == "$expected_shortcut" ]] ||
    fail "the shortcut holds: $(cat "$logs/shortcut.txt")"

# The Uninstall entry, as Apps & features reads it.
expect_value() {
    local got
    got=$(registry "$uninstall_key" "$1")
    [[ $got == "$2" ]] || fail "the Uninstall entry's $1 is '$got', not '$2'"
}
expect_value DisplayName "REG_SZ Orbelin's Egg"
expect_value DisplayVersion "REG_SZ $version"
expect_value Publisher "REG_SZ Quellbrook"
expect_value DisplayIcon "REG_SZ C:\\$name\\egg.exe,0"
expect_value UninstallString "REG_SZ \"C:\\$name\\uninstall.exe\""
# In kilobytes: the installed files' size, give or take the rounding of each.
size=$(registry "$uninstall_key" EstimatedSize)
[[ $size == REG_DWORD\ 0x* ]] || fail "the Uninstall entry's EstimatedSize is '$size'"
kilobytes=$((${size#REG_DWORD }))
files=$(find "$folder" -type f | wc -l)
bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
((kilobytes * 1024 <= bytes + files * 1024 && kilobytes * 1024 + files * 1024 >= bytes)) ||
    fail "EstimatedSize $kilobytes KB for $bytes bytes"

echo "a user's notes" >"$folder/notes.txt"
# _?= runs the uninstaller in place and waits for it; it cannot then remove itself.
timeout 120 wine "C:\\$name\\uninstall.exe" /S "_?=C:\\$name" >"$logs/uninstall.out" 2>&1 ||
    fail "the silent uninstall failed: $(cat "$logs/uninstall.out")"
left=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
[[ $left == "./notes.txt ./uninstall.exe " ]] || fail "after the uninstall the folder holds: $left"
[[ ! -e $shortcut ]] || fail "the shortcut is left after the uninstall"
[[ -z $(registry "$uninstall_key" DisplayName) ]] || fail "the Uninstall entry is left"

# Into a folder two levels below one that exists, with egg-render on the PATH.
mkdir -p "$nested"
path_before=$(system_path)
timeout 120 wine "$setup" /S /ADDTOPATH "/D=C:\\$name-nested\\made\\egg" >"$logs/install.out" 2>&1 ||
    fail "the silent install with /ADDTOPATH failed: $(cat "$logs/install.out")"
[[ $(registry "$environment_key" Path) == "REG_EXPAND_SZ $path_before;C:\\$name-nested\\made\\egg" ]] ||
    fail "the PATH after the install: $(registry "$environment_key" Path)"
# Installed again over itself, as an update is: the folders it made stay its to remove.
timeout 120 wine "$setup" /S "/D=C:\\$name-nested\\made\\egg" >"$logs/install.out" 2>&1 ||
    fail "the install over the earlier one failed: $(cat "$logs/install.out")"
# Run as a user runs it: it copies itself away, so that it can remove itself, and ends later.
timeout 120 wine "C:\\$name-nested\\made\\egg\\uninstall.exe" /S >"$logs/uninstall.out" 2>&1 ||
    fail "the silent uninstall failed: $(cat "$logs/uninstall.out")"
# Its last step is to remove the Uninstall entry: the next install must not meet it still at work.
for ((i = 0; i < 600; i++)); do
    [[ $(find "$nested" -mindepth 1 | wc -l) == 0 && -z $(registry "$uninstall_key" DisplayName) ]] &&
        break
    sleep 0.1
done
left=$(cd "$nested" && find . -mindepth 1 | sort | tr '\n' ' ')
[[ -z $left ]] || fail "after the uninstall the folder above holds: $left"
[[ $(registry "$environment_key" Path) == "REG_EXPAND_SZ $path_before" ]] ||
    fail "the PATH after the uninstall: $(registry "$environment_key" Path)"

# A PATH longer than the installer's strings would come back cut short: it stays as it is.
long_path="$path_before;C:\\$(printf 'x%.0s' {1..1100})"
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$long_path" /f >"$logs/reg.out" 2>&1
timeout 120 wine "$setup" /S /ADDTOPATH "/D=C:\\$name-nested\\long" >"$logs/install.out" 2>&1 ||
    fail "the silent install with a long PATH failed: $(cat "$logs/install.out")"
got=$(registry "$environment_key" Path)
[[ $got == "REG_EXPAND_SZ $long_path" ]] || fail "a long PATH was changed to ${#got} characters"
timeout 120 wine "C:\\$name-nested\\long\\uninstall.exe" /S "_?=C:\\$name-nested\\long" \
    >"$logs/uninstall.out" 2>&1 || fail "the silent uninstall failed: $(cat "$logs/uninstall.out")"
[[ $(registry "$environment_key" Path) == "REG_EXPAND_SZ $long_path" ]] ||
    fail "the uninstall changed a PATH it had not changed"
echo "the installer installs, and the uninstaller removes only what it installed"
