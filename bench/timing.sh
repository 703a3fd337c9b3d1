# Shell functions that the benchmark scripts share, and a scratch folder for their files that
# goes when the script ends; source it.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microseconds that one run of the command takes, read from the shell's own clock so that no
# other process runs inside the interval.
elapsed() {
    local start=${EPOCHREALTIME/./}
    "$@" >/dev/null
    echo $((${EPOCHREALTIME/./} - start))
}

# The median of the numbers in a file, one a line.
median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
