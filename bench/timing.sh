# Shell functions that the benchmark scripts share; source it.

# Microseconds that one run of the command takes, read from the shell's own clock so that no
# other process runs inside the interval.
elapsed() {
    local start=${EPOCHREALTIME/./}
    "$@" >/dev/null
    echo $((${EPOCHREALTIME/./} - start))
}
