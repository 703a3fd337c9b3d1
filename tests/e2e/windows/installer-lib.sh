# What the installer's tests share (sourced): Wine's settings, the keys the installer writes,
# reading them back, and failing with a reason. The tests run on the suite's Wine session
# (WINEPREFIX) and take turns there: the Uninstall entry and the PATH are one for the prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrbelinsEgg'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'

fail() { echo "$*" >&2; exit 1; }

# One value of a registry key, as reg prints it: its type and its data after.
registry() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^    $2    \(REG_[A-Z_]*\)    \(.*\)$/\1 \2/p"
}

# The system's PATH as the registry holds it, and setting it. The prefix always has one, so a
# query that prints none is asked again: on a loaded machine reg has once printed nothing for
# it. What reg said the last time goes with a failure.
system_path() {
    local value attempt
    for attempt in 1 2 3; do
        value=$(registry "$environment_key" Path)
        [[ $value != "REG_EXPAND_SZ "?* ]] || break
        sleep 1
    done
    [[ $value == "REG_EXPAND_SZ "?* ]] ||
        fail "the PATH in the registry is '$value'; reg says: $(wine reg query "$environment_key" /v Path 2>&1 | tr -d '\r')"
    echo "${value#REG_EXPAND_SZ }"
}
set_system_path() {
    wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1 ||
        fail "cannot set the PATH"
}
