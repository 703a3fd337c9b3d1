#!/usr/bin/env bash
# Holds the man pages to the programs: every option a program's --help lists is in its page,
# and egg-render's examples run as written, in an empty folder, printing what the page shows.
#
#   check-man-pages.sh BUILD_DIR
set -euo pipefail
build=$1
pages=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-man-pages: $*" >&2; exit 1; }

# The page as text, roff's escapes read as groff reads them.
as_text() { LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou "$1" 2>/dev/null; }

for program in egg egg-render; do
    page=$(as_text "$pages/$program.1")
    for option in $("$build/bin/$program" --help 2>&1 | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
        grep -qF -- "$option" <<<"$page" || fail "$program.1 does not describe $option"
    done
done

# Each "$ command" line of EXAMPLES runs as written; the lines after it up to the next command
# are what it prints.
examples=$(sed -n '/^\.SH EXAMPLES/,/^\.SH/p' "$pages/egg-render.1" | sed -n '/^\.EX/,/^\.EE/p' |
    grep -v '^\.E[XE]' | sed 's/\\-/-/g')
mkdir "$scratch/bin"
ln -s "$build/bin/egg-render" "$scratch/bin/egg-render"
command=
expected=
run_example() {
    [[ -n $command ]] || return 0
    local printed
    printed=$(cd "$scratch" && PATH="$scratch/bin:$PATH" bash -c "$command" 2>&1) ||
        fail "the example '$command' failed: $printed"
    [[ $printed == "$expected" ]] || fail "the example '$command' printed '$printed'"
}
while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
        run_example
        command=${line#\$ }
        expected=
    else
        expected+=${expected:+$'\n'}$line
    fi
done <<<"$examples"
run_example
echo "check-man-pages: the options and examples hold"
