#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time as the user sees it: from the launch with a car file on the
# command line until the car's pixels are on the screen, measured from
# outside on a display of its own (Xvfb) by tools/startup_probe. One warm-up,
# then RUNS runs (9 unless given); with mtPaint installed it takes turns with
# RadUzuzi on the same file and the medians are compared.
#
# The detector reads again only what was drawn on the screen (the server's
# DAMAGE extension reports it); PROBE_ARGS=--poll makes it read the whole
# screen again and again instead, which keeps the X server busy and
# lengthens every program's start by its round trips to the server.
#
# Usage: scripts/bench-startup.sh [BUILD_DIR]   (default: build)
#        RUNS=n (9), MTPAINT=path or empty (found on PATH), PROBE_ARGS,
#        NO_SESSION_BUS=1
set -eu

build=${1:-build}
runs=${RUNS:-9}
program="$build/raduzuzi"
probe="$build/startup_probe"
for f in "$program" "$probe"; do
    if [ ! -x "$f" ]; then
        echo "bench-startup: $f is missing; build it first" >&2
        exit 1
    fi
done
# Absolute paths: the runs start in the work directory.
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
probe=$(cd "$(dirname "$probe")" && pwd)/$(basename "$probe")

work=$(mktemp -d)
xvfb=""
bus=""
cleanup() {
    if [ -n "$bus" ]; then
        kill "$bus" 2>/dev/null || true
        wait "$bus" 2>/dev/null || true
    fi
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "bench-startup: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# A session bus of their own, as on a desktop: without one, Qt's
# accessibility bridge tries to start a bus at the first window (dbus-launch)
# and the start waits for that, which no desktop user meets. mtPaint does
# not use the bus. NO_SESSION_BUS=1 times without one.
bus=""
if [ -z "${NO_SESSION_BUS:-}" ] && command -v dbus-daemon >/dev/null 2>&1; then
    dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$work/bus" 2>/dev/null &
    bus=$!
    i=0
    while [ ! -s "$work/bus" ] && [ "$i" -lt 100 ]; do
        i=$((i + 1))
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
else
    unset DBUS_SESSION_BUS_ADDRESS 2>/dev/null || true
fi

# Neither program may touch the user's settings: a home of their own.
mkdir -p "$work/home" "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
HOME="$work/home"
XDG_CONFIG_HOME="$work/config"
XDG_CACHE_HOME="$work/cache"
XDG_STATE_HOME="$work/state"
XDG_RUNTIME_DIR="$work/runtime"
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
unset QT_QPA_PLATFORM 2>/dev/null || true

car="$work/car.bmp"
"$probe" write-car "$car"
cd "$work"

# MTPAINT names the program to compare with; empty skips the comparison.
mtpaint=${MTPAINT-$(command -v mtpaint || true)}

# One timed start; its seconds go to the file named by $2.
run() {
    # shellcheck disable=SC2086
    "$probe" time --log "$work/programs.log" ${PROBE_ARGS:-} "$@" >>"$work/last" || {
        echo "bench-startup: $1 showed no picture; its output:" >&2
        cat "$work/programs.log" >&2
        exit 1
    }
}
time_one() { # label-file program...
    out=$1
    shift
    : >"$work/last"
    run "$@"
    cat "$work/last" >>"$out"
}

# Warm-up: the file system cache, fontconfig's cache in the new home.
time_one "$work/warm" "$program" "$car"
[ -n "$mtpaint" ] && time_one "$work/warm" "$mtpaint" "$car"
: >"$work/raduzuzi"
: >"$work/mtpaint"
n=0
while [ "$n" -lt "$runs" ]; do
    time_one "$work/raduzuzi" "$program" "$car"
    [ -n "$mtpaint" ] && time_one "$work/mtpaint" "$mtpaint" "$car"
    n=$((n + 1))
done

median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
list() {
    sort -n "$1" | awk '{ printf "%s%.3f", (NR > 1 ? " " : ""), $1 } END { print "" }'
}

echo "Start-up to the picture on screen, a car file on the command line ($runs runs after a warm-up,"
if [ -n "$bus" ]; then echo "with a session bus of their own)"; else echo "without a session bus)"; fi
rz=$(median "$work/raduzuzi")
printf '%-44s %7.3f s   (%s)\n' "RadUzuzi, median" "$rz" "$(list "$work/raduzuzi")"
if [ -z "$mtpaint" ]; then
    echo "mtPaint is not installed: the comparison with it is skipped (its goal: RadUzuzi / mtPaint <= 1.0x)"
    exit 0
fi
mt=$(median "$work/mtpaint")
printf '%-44s %7.3f s   (%s)\n' "mtPaint, median" "$mt" "$(list "$work/mtpaint")"
awk -v a="$rz" -v b="$mt" 'BEGIN {
    r = a / b
    printf "%-44s %7.2fx  (goal <= 1.0x: %s)\n", "RadUzuzi / mtPaint, medians", r, (r <= 1.0 ? "met" : "MISSED")
}'
