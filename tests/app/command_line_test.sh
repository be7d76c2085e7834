#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

# Without a display an unknown option gets the same usage error as with one,
# also beside Qt's own options, and the run ends before any window system.
run_bare --bogus >"$tmp/bare.out" 2>"$tmp/bare.err"
check "an unknown option without a display exits 1" test $? -eq 1
check "an unknown option without a display is named" grep -qx "raduzuzi: Unknown option 'bogus'." "$tmp/bare.err"
check "the usage error points to --help" grep -qx "Try 'raduzuzi --help' for more information." "$tmp/bare.err"
check "no display is looked for" bash -c "! grep -qi 'display' '$tmp/bare.err'"
check "an unknown option without a display prints nothing on stdout" test ! -s "$tmp/bare.out"
run_bare -style fusion --bogus A.BMP >/dev/null 2>"$tmp/bare-qt.err"
check "an unknown option beside Qt's without a display exits 1" test $? -eq 1
check "the unknown one is named, not Qt's" grep -q "Unknown option 'bogus'" "$tmp/bare-qt.err"
# Qt's own options are no usage error: Qt itself then says that it found no display.
(ulimit -c 0; run_bare -reverse -style fusion A.BMP >/dev/null 2>"$tmp/bare-ok.err")
check "Qt's options alone are not refused as unknown" bash -c "! grep -q 'Unknown option' '$tmp/bare-ok.err'"
check "no settings written without a display" test ! -e "$tmp/config"

# With a platform, Qt's own options are taken out by QApplication first; an
# unknown option still opens no window and ends at once.
env -u DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" HOME="$tmp/home" \
    ASAN_OPTIONS=detect_leaks=0 timeout 20 "$bin" --frobnicate >"$tmp/bad.out" 2>"$tmp/bad.err"
check "an unknown option exits 1" test $? -eq 1
check "an unknown option is named" grep -q "Unknown option 'frobnicate'" "$tmp/bad.err"
check "an unknown option prints nothing on stdout" test ! -s "$tmp/bad.out"
check "no settings written after an unknown option" test ! -e "$tmp/config"

exit $fail
