#!/bin/bash
# --help and --version answer without any display and leave no settings
# behind; an unknown option ends the program with a message before any
# window opens. Arguments: the build directory, the source directory.
set -u
build=$1
bin=$build/raduzuzi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() { # description, command...
    local what=$1
    shift
    if ! "$@"; then
        echo "FAIL: $what"
        fail=1
    fi
}

# No display of any kind, a settings home of our own.
run_bare() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home" \
        ASAN_OPTIONS=detect_leaks=0 timeout 20 "$bin" "$@"
}

run_bare --help >"$tmp/help.out" 2>"$tmp/help.err"
check "--help exits 0 without a display" test $? -eq 0
check "--help prints the usage" grep -q 'Usage: .*raduzuzi \[options\] \[FILE...\]' "$tmp/help.out"
check "--help names --version" grep -q -- '--version' "$tmp/help.out"
check "--help writes nothing on stderr" test ! -s "$tmp/help.err"

run_bare -h some.bmp >"$tmp/h.out" 2>&1
check "-h with a file exits 0" test $? -eq 0
check "-h prints the usage" grep -q 'Usage:' "$tmp/h.out"

run_bare --version >"$tmp/version.out" 2>"$tmp/version.err"
check "--version exits 0 without a display" test $? -eq 0
check "--version prints the name and version" grep -qx 'RadUzuzi [0-9][0-9.]*' "$tmp/version.out"
check "--version writes nothing on stderr" test ! -s "$tmp/version.err"

check "no settings written" test ! -e "$tmp/config"

XDG_STATE_HOME="$tmp/state" run_bare --recover-list >"$tmp/recover.out" 2>"$tmp/recover.err"
check "--recover-list exits 0 without a display" test $? -eq 0
check "--recover-list says there is nothing" grep -qx "No recovery records in $tmp/state/RadUzuzi/recovery." "$tmp/recover.out"
check "--recover-list writes nothing on stderr" test ! -s "$tmp/recover.err"
check "--recover-list makes no folder" test ! -e "$tmp/state"
check "--help names --recover-list" grep -q -- '--recover-list' "$tmp/help.out"

# An unknown option needs Qt's own options out of the way first, so it is
# looked at with a platform; it still opens no window and ends at once.
env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home" \
    ASAN_OPTIONS=detect_leaks=0 timeout 20 "$bin" --frobnicate >"$tmp/bad.out" 2>"$tmp/bad.err"
check "an unknown option exits 1" test $? -eq 1
check "an unknown option is named" grep -q "Unknown option 'frobnicate'" "$tmp/bad.err"
check "an unknown option prints nothing on stdout" test ! -s "$tmp/bad.out"
check "no settings written after an unknown option" test ! -e "$tmp/config"

exit $fail
