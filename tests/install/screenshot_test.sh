#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make screenshot works: the liveries paint_livery paints are car files as
# the program saves them, the same each time, and on a display of its own the
# script shows them in the program and writes a picture of the main window
# in which the zoomed livery fills the most and the other shows too.
# Arguments: the build directory, the source directory.
set -u
build=$1
src=$2
for tool in Xvfb xdotool xprop xwininfo import convert; do
    command -v $tool >/dev/null || { echo "$tool is missing"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() { # description, command...
    local what=$1
    shift
    if ! "$@" >"$tmp/check.log" 2>&1; then
        echo "FAIL: $what"
        sed 's/^/    /' "$tmp/check.log"
        fail=1
    fi
}
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen

for v in 1 2; do
    check "livery $v is painted" "$build/paint_livery" "$tmp/car$v.bmp" $v
    check "livery $v is a car file as the program saves it" \
        bash -c "'$build/raduzuzi' --check '$tmp/car$v.bmp' | grep -qx '$tmp/car$v.bmp: ok'"
    "$build/paint_livery" "$tmp/again$v.bmp" $v 2>/dev/null
    check "livery $v comes out the same each time" cmp "$tmp/car$v.bmp" "$tmp/again$v.bmp"
done
check "the two liveries differ" bash -c "! cmp -s '$tmp/car1.bmp' '$tmp/car2.bmp'"
check "paint_livery refuses a wrong line" bash -c "! '$build/paint_livery' '$tmp/x.bmp' 3 2>/dev/null"

env -u QT_QPA_PLATFORM sh "$src/scripts/screenshot.sh" "$build" "$tmp/shot.png" >"$tmp/shot.log" 2>&1
status=$?
check "the script ends well" test $status -eq 0
if [ $status -ne 0 ]; then cat "$tmp/shot.log"; exit 1; fi
size=$(identify -format '%w %h' "$tmp/shot.png")
read -r w h <<<"$size"
check "the picture is the main window, frame or not ($size)" \
    bash -c "[ $w -ge 1040 ] && [ $w -le 1060 ] && [ $h -ge 680 ] && [ $h -le 720 ]"
# The body colours of the two liveries, from a pixel that only the body paint covers.
blue=$(convert "$tmp/car1.bmp" -format '%[hex:p{60,100}]' info:)
yellow=$(convert "$tmp/car2.bmp" -format '%[hex:p{60,100}]' info:)
convert "$tmp/shot.png" -format %c histogram:info: >"$tmp/histogram.txt"
count() { # hex colour: how many pixels of the picture have it
    grep -i "#$1 " "$tmp/histogram.txt" | awk '{ sub(":", "", $1); n += $1 } END { print n + 0 }'
}
check "the zoomed livery fills a large part ($(count "$blue") pixels of #$blue)" test "$(count "$blue")" -gt 40000
check "the other livery shows at 100 % ($(count "$yellow") pixels of #$yellow)" \
    bash -c "[ $(count "$yellow") -gt 8000 ] && [ $(count "$yellow") -lt 40000 ]"
exit $fail
