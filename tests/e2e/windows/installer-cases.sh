#!/usr/bin/env bash
# The installer where an install meets another: one case a run.
#   installer-cases.sh running egg|egg-render SETUP.exe DESKTOP_DIR
#       while the installed program runs, neither a silent install over it nor a silent
#       uninstall changes a file or the Uninstall entry: each exits with 2 and says why on its
#       standard error; once the program has ended the uninstall removes everything.
#   installer-cases.sh gui SETUP.exe DESKTOP_DIR
#       the installer's pages as a user goes through them, over an install whose egg.exe
#       runs: the welcome page, the folder page proposing the installed folder, a message box
#       with Retry and Cancel while egg.exe runs, on Retry after it has ended the install, and
#       the finish page whose "Run Orbelin's Egg" starts the installed window.
#   installer-cases.sh second-folder SETUP.exe
#       an install into another folder removes the earlier one (its files, uninstall.exe and
#       PATH entry) and puts egg-render on the PATH from the new one; a later install without
#       a folder goes where the program is.
#   installer-cases.sh path-length SETUP.exe
#       for PATHs of 990 to 993 characters and the default folder: egg-render is added only
#       where the uninstaller can take it out again, and taken out where it was added; where it
#       is not added the silent run says so.
# (WINEPREFIX: the suite's running Wine session; DESKTOP_DIR: wine_desktop.sh's folder.)
set -euo pipefail

case=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/installer-lib.sh"
logs=$(mktemp -d)
drive=$WINEPREFIX/drive_c
name=egg-installer-case-$$
path_before=$(system_path)
background= gui=
# The prefix is the suite's: its PATH, Uninstall entry and folders go back as they were,
# whatever the case got to.
cleanup() {
    [[ -z $background ]] || kill "$background" 2>/dev/null || true
    [[ -z $gui ]] || kill "$gui" 2>/dev/null || true
    set_system_path "$path_before" || true
    wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
    rm -rf "$logs" "$drive/$name" "$drive/$name-second" "$drive/Program Files/Orbelin's Egg"
    rm -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Orbelin's Egg.lnk"
}
trap cleanup EXIT

# Runs SETUP-or-UNINSTALL ARGUMENTS..., its exit code in $status and its output in $logs/out.
run() {
    status=0
    # Wine's services keep the standard output they start with: files, never a pipe.
    timeout 120 wine "$@" >"$logs/out" 2>&1 || status=$?
}
# Waits, for at most 60 s, for a command to succeed.
wait_for() {
    local what=$1 deadline=$((SECONDS + 60))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || fail "gave up waiting for $what"
        sleep 0.1
    done
}
# The folder's files and their checksums, to hold against themselves later.
contents() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
# Wine's tools for the window under test, from the Windows build that SETUP is in.
tool() {
    local exe=$1
    shift
    wine "$(dirname "$setup")/bin/$exe.exe" "$@"
}
window_open() { tool window_texts "Orbelin's Egg by Quellbrook" >/dev/null 2>&1; }
# Starts the installed egg.exe (EXE_FOLDER in Windows' terms) and waits for its window.
start_egg() {
    timeout 300 wine "$1\\egg.exe" >"$logs/program.out" 2>&1 &
    background=$!
    wait_for "the window" window_open
}
close_egg() {
    tool send_close "Orbelin's Egg by Quellbrook" || fail "the window did not take the close request"
    wait "$background" || true
    background=
}

case $case in
running)
    program=$1 setup=$2 desktop=$3
    DISPLAY=$(cat "$desktop/display")
    export DISPLAY
    folder=$drive/$name
    windows_folder="C:\\$name"
    run "$setup" /S "/D=$windows_folder"
    ((status == 0)) || fail "the first install failed ($status): $(cat "$logs/out")"
    # A change that an install would undo.
    echo "changed by the test" >>"$folder/README.txt"
    if [[ $program == egg ]]; then
        start_egg "$windows_folder"
    else
        # An animation long enough to outlast the case, one line of statistics a frame.
        timeout 300 wine "$windows_folder\\egg-render.exe" --frames 1000000 --stats \
            >"$logs/program.out" 2>&1 &
        background=$!
        wait_for "egg-render's first frame" grep -q . "$logs/program.out"
    fi
    before=$(contents "$folder")

    run "$setup" /S "/D=$windows_folder"
    ((status == 2)) || fail "a silent install over the running $program.exe exited with $status"
    grep -qF "is running: $windows_folder\\" "$logs/out" ||
        fail "the silent install did not say what runs: $(cat "$logs/out")"
    [[ $(contents "$folder") == "$before" ]] || fail "the install changed the installed files"

    # _?= runs the uninstaller in place and waits for it.
    run "$windows_folder\\uninstall.exe" /S "_?=$windows_folder"
    ((status == 2)) || fail "a silent uninstall while $program.exe runs exited with $status"
    grep -qF "is running: $windows_folder\\" "$logs/out" ||
        fail "the silent uninstall did not say what runs: $(cat "$logs/out")"
    [[ $(contents "$folder") == "$before" ]] || fail "the uninstall removed files it could not finish"
    [[ $(registry "$uninstall_key" InstallLocation) == "REG_SZ $windows_folder" ]] ||
        fail "the Uninstall entry is gone, with the program still installed"

    if [[ $program == egg ]]; then
        close_egg
    else
        kill "$background"
        wait "$background" || true
        background=
    fi
    run "$windows_folder\\uninstall.exe" /S "_?=$windows_folder"
    ((status == 0)) || fail "the uninstall after $program.exe ended failed: $(cat "$logs/out")"
    left=$(cd "$folder" && find . -mindepth 1 | sort | tr '\n' ' ')
    [[ $left == "./uninstall.exe " ]] || fail "after the uninstall the folder holds: $left"
    [[ -z $(registry "$uninstall_key" DisplayName) ]] || fail "the Uninstall entry is left"
    echo "nothing changes while $program.exe runs, and all goes once it has ended"
    ;;
gui)
    setup=$1 desktop=$2
    DISPLAY=$(cat "$desktop/display")
    export DISPLAY
    version=$(basename "$setup")
    version=${version#egg-}
    version=${version%-win64-setup.exe}
    caption="Orbelin's Egg $version Setup"
    folder=$drive/$name
    windows_folder="C:\\$name"
    run "$setup" /S "/D=$windows_folder"
    ((status == 0)) || fail "the first install failed ($status): $(cat "$logs/out")"
    echo "changed by the test" >>"$folder/README.txt"
    start_egg "$windows_folder"
    timeout 300 wine "$setup" >"$logs/gui.out" 2>&1 &
    gui=$!
    # What the setup's windows say, the page's caption ending in a space or not.
    page_says() {
        { tool window_texts "$caption" || true; tool window_texts "$caption " || true; } 2>/dev/null |
            tr -d '\r' | grep -qF "$1"
    }
    click() { tool click_button "$1" "$2" || fail "no button \"$2\" in \"$1\""; }
    wait_for "the welcome page" page_says "Welcome to Orbelin's Egg $version Setup"
    click "$caption" "Next >"
    wait_for "the folder page" page_says "Choose Install Location"
    page_says "$windows_folder" || fail "the folder page does not propose $windows_folder"
    click "$caption" "Next >"
    wait_for "the components page" page_says "Choose Components"
    click "$caption" "Install"
    wait_for "the message box while egg.exe runs" page_says "Orbelin's Egg is running: $windows_folder\\egg.exe is in use."
    page_says "Retry" || fail "the message box offers no Retry"
    grep -q "changed by the test" "$folder/README.txt" || fail "the install changed files while egg.exe runs"
    close_egg
    click "$caption" "Retry"
    wait_for "the finish page" page_says "Completing Orbelin's Egg $version Setup"
    page_says "Run Orbelin's Egg" || fail "the finish page does not offer to run the window"
    ! grep -q "changed by the test" "$folder/README.txt" || fail "Retry did not install"
    click "$caption" "Finish"
    wait "$gui" || fail "the installer exited with $?"
    gui=
    # The window "Run Orbelin's Egg" started.
    wait_for "the window the finish page started" window_open
    tool send_close "Orbelin's Egg by Quellbrook" || fail "the started window did not take the close request"
    run "$windows_folder\\uninstall.exe" /S "_?=$windows_folder"
    ((status == 0)) || fail "the uninstall failed ($status): $(cat "$logs/out")"
    echo "the installer's pages show what they should, and wait for the window to close"
    ;;
second-folder)
    setup=$1
    first=$drive/$name second=$drive/$name-second
    run "$setup" /S /ADDTOPATH "/D=C:\\$name"
    ((status == 0)) || fail "the first install failed ($status): $(cat "$logs/out")"
    [[ $(system_path) == "$path_before;C:\\$name" ]] || fail "the PATH after the first install: $(system_path)"
    echo "a user's notes" >"$first/notes.txt"
    # The earlier install put egg-render on the PATH: the update keeps it there.
    run "$setup" /S "/D=C:\\$name-second"
    ((status == 0)) || fail "the install into a second folder failed ($status): $(cat "$logs/out")"
    left=$(cd "$first" && find . -mindepth 1 | sort | tr '\n' ' ')
    [[ $left == "./notes.txt " ]] || fail "the first folder still holds: $left"
    for f in egg.exe egg-render.exe uninstall.exe; do
        [[ -f $second/$f ]] || fail "the second install lacks $f"
    done
    [[ $(system_path) == "$path_before;C:\\$name-second" ]] ||
        fail "the PATH after the second install: $(system_path)"
    [[ $(registry "$uninstall_key" InstallLocation) == "REG_SZ C:\\$name-second" ]] ||
        fail "the Uninstall entry names $(registry "$uninstall_key" InstallLocation)"

    # Without /D, where the folder page would propose: the folder of the install there is.
    run "$setup" /S
    ((status == 0)) || fail "the install without a folder failed ($status): $(cat "$logs/out")"
    [[ ! -e "$drive/Program Files/Orbelin's Egg" ]] || fail "an install without a folder went to Program Files"
    [[ $(registry "$uninstall_key" InstallLocation) == "REG_SZ C:\\$name-second" ]] ||
        fail "the Uninstall entry names $(registry "$uninstall_key" InstallLocation)"
    [[ $(system_path) == "$path_before;C:\\$name-second" ]] || fail "the PATH after the update: $(system_path)"

    run "$second/uninstall.exe" /S "_?=C:\\$name-second"
    ((status == 0)) || fail "the uninstall failed ($status): $(cat "$logs/out")"
    [[ $(system_path) == "$path_before" ]] || fail "the PATH after the uninstall: $(system_path)"
    echo "an install into another folder leaves no copy behind"
    ;;
path-length)
    setup=$1
    folder="C:\\Program Files\\Orbelin's Egg"
    # With this folder of 30 characters, 990 + 1 + 30 is the longest PATH the uninstaller's
    # strings can take (";PATH;" and its NUL in 1024): one character more is refused.
    for length_added in 990:yes 991:no 992:no 993:no; do
        length=${length_added%:*} added=${length_added#*:}
        padding=$((length - ${#path_before} - 4))
        ((padding > 0)) || fail "the prefix's PATH is too long for this case"
        long="$path_before;C:\\$(printf 'x%.0s' $(seq "$padding"))"
        set_system_path "$long"
        run "$setup" /S /ADDTOPATH
        ((status == 0)) || fail "the install at a PATH of $length failed ($status): $(cat "$logs/out")"
        got=$(system_path)
        if [[ $added == yes ]]; then
            [[ $got == "$long;$folder" ]] || fail "at $length the PATH became ${#got} long"
        else
            [[ $got == "$long" ]] || fail "at $length the PATH became ${#got} long"
            grep -qF "The PATH is too long to change safely" "$logs/out" ||
                fail "at $length the silent install did not say it left the PATH: $(cat "$logs/out")"
        fi
        # NSIS takes _?= unquoted, spaces and all: one word a part, which Wine joins with spaces.
        read -ra in_place <<<"_?=$folder"
        run "$folder\\uninstall.exe" /S "${in_place[@]}"
        ((status == 0)) || fail "the uninstall at a PATH of $length failed ($status): $(cat "$logs/out")"
        got=$(system_path)
        [[ $got == "$long" ]] || fail "at $length the uninstall left a PATH of ${#got} characters"
    done
    echo "egg-render goes on the PATH only where the uninstaller can take it off"
    ;;
*)
    fail "usage: installer-cases.sh running|gui|second-folder|path-length ..."
    ;;
esac
