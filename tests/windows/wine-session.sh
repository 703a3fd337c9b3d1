#!/usr/bin/env bash
# One Wine session for the whole test suite: a private prefix under the build folder and a
# wineserver that stays between the tests' runs, so that each run costs a process start only.
#   wine-session.sh start|stop PREFIX
# Wine's background services keep the standard output they were started with: everything
# Wine starts here writes into files of the prefix's folder, never into CTest's pipe.
set -euo pipefail

action=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
logs=$WINEPREFIX.logs
mkdir -p "$logs" "$WINEPREFIX"

case $action in
    start)
        wineserver -k </dev/null >>"$logs/wineserver-stop.log" 2>&1 || true
        wineserver -p </dev/null >"$logs/wineserver.log" 2>&1
        if [[ ! -f $WINEPREFIX/system.reg ]]; then
            wineboot -i </dev/null >"$logs/wineboot.log" 2>&1
        fi
        # A first program run finishes what the prefix starts with, before any test times one.
        wine cmd /c exit 0 </dev/null >"$logs/first-run.log" 2>&1
        ;;
    stop)
        wineserver -k </dev/null >"$logs/wineserver-stop.log" 2>&1 || true
        ;;
    *)
        echo "wine-session.sh: start or stop, not $action" >&2
        exit 2
        ;;
esac
