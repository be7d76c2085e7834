#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The start-up measurement works: on a display of its own the detector sees
# the test car's picture that the program opens from its command line, and
# the script reports the figure (no comparison, no timing judged here).
# Arguments: the build directory, the source directory.
set -u
build=$1
source=$2
if ! command -v Xvfb >/dev/null || [ ! -x "$build/startup_probe" ]; then
    echo "Xvfb or the startup probe is missing"
    exit 77
fi
out=$(ASAN_OPTIONS=detect_leaks=0 MTPAINT= RUNS=1 sh "$source/scripts/bench-startup.sh" "$build" 2>&1)
status=$?
echo "$out"
fail=0
[ $status -eq 0 ] || { echo "FAIL: the script ended with $status"; fail=1; }
echo "$out" | grep -Eq '^RadUzuzi, median +[0-9]+\.[0-9]{3} s' || { echo "FAIL: no start-up figure"; fail=1; }
echo "$out" | grep -q 'comparison with it is skipped' || { echo "FAIL: no word on the skipped comparison"; fail=1; }
exit $fail
