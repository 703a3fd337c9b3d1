#!/usr/bin/env bash
# One X desktop for every test of egg.exe: Xvfb, openbox managing it, and one persistent
# wineserver over a private prefix whose desktop is on that display. Wine puts the windows of
# every program of a prefix on the display its desktop started on, so the tests share this one
# and take turns.
#
#   wine_desktop.sh start DIR   # DIR/display holds the display once everything is ready
#   wine_desktop.sh run DIR PROGRAM.exe [ARGUMENTS...]   # its output, then its exit code
#   wine_desktop.sh stop DIR
#
# Everything the servers write goes to files in DIR: they outlive this script, and a pipe they
# inherited would keep its reader waiting.
set -euo pipefail

command=$1
dir=$(realpath -m "$2")
prefix=$dir/prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Waits for a condition, once every 0.1 s, until a deadline that names what it waited for.
wait_for() {
    local what=$1 seconds=$2
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    echo "wine_desktop: gave up after ${seconds}s waiting for $what" >&2
    return 1
}

stop() {
    [[ -d $dir ]] || return 0
    wineserver -k >>"$dir/wineserver.log" 2>&1 || true
    # A process id from an earlier run is ended only while it is still that run's program.
    local name pid program
    for name in openbox:openbox xvfb:Xvfb; do
        program=${name#*:}
        name=${name%%:*}
        if [[ -f $dir/$name.pid ]]; then
            pid=$(cat "$dir/$name.pid")
            if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "^$program "; then
                kill "$pid" 2>/dev/null || true
            fi
            rm -f "$dir/$name.pid"
        fi
    done
    rm -f "$dir/display"
}

case $command in
start)
    stop
    mkdir -p "$dir"
    : >"$dir/xvfb.number"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$dir/xvfb.number" </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    wait_for "Xvfb to take a display" 20 grep -q . "$dir/xvfb.number"
    display=:$(head -n1 "$dir/xvfb.number")
    export DISPLAY=$display

    XDG_CONFIG_HOME=/nonexistent openbox --sm-disable </dev/null >"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    wait_for "openbox to manage $display" 20 \
        sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

    # The prefix is made once and kept; its desktop comes up on this display either way.
    mkdir -p "$prefix"
    wineserver -p </dev/null >>"$dir/wineserver.log" 2>&1
    timeout 300 wineboot -i </dev/null >>"$dir/wineboot.log" 2>&1 ||
        { echo "wine_desktop: wineboot failed, see $dir/wineboot.log" >&2; exit 1; }
    echo "$display" >"$dir/display"
    ;;
run)
    shift 2
    DISPLAY=$(cat "$dir/display")
    export DISPLAY
    output=$(mktemp "$dir/run.XXXXXX")
    status=0
    wine "$@" </dev/null >"$output" 2>&1 || status=$?
    cat "$output"
    rm -f "$output"
    exit "$status"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: wine_desktop.sh start|run|stop DIR" >&2
    exit 2
    ;;
esac
