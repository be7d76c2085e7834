#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's and AppStream's screenshot, docs/screenshot.png: the program on
# a display of its own (Xvfb) with two car liveries that tools/paint_livery
# painted with the document's own operations, one at 100 %, the other at
# 500 % with the pixel grid, the palette window beside the zoomed picture,
# cropped to the main window with its frame.
#
# The frames come from a window manager when one is installed; the script
# uses openbox (Debian's package openbox) and installs none: without it the
# windows have no frames, and the script says so. Everything runs in a
# temporary directory with a home and settings of its own.
#
# Usage: scripts/screenshot.sh [BUILD_DIR] [OUTPUT]   (default: build docs/screenshot.png)
set -eu

build=${1:-build}
out=${2:-docs/screenshot.png}
program="$build/raduzuzi"
painter="$build/paint_livery"
for f in "$program" "$painter"; do
    if [ ! -x "$f" ]; then
        echo "screenshot: $f is missing; build it first" >&2
        exit 1
    fi
done
for tool in Xvfb xdotool xprop xwininfo import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
painter=$(cd "$(dirname "$painter")" && pwd)/$(basename "$painter")
case "$out" in
/*) ;;
*) out=$(pwd)/$out ;;
esac

work=$(mktemp -d /tmp/cars.XXXXXX)
xvfb=""
wm=""
app=""
stop() { # pid
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$app"
    stop "$wm"
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "screenshot: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(cat "$work/display")
mkdir -p "$work/home" "$work/config/RadUzuzi" "$work/runtime"
chmod 700 "$work/runtime"
HOME="$work/home"
XDG_CONFIG_HOME="$work/config"
XDG_STATE_HOME="$work/state"
XDG_RUNTIME_DIR="$work/runtime"
export DISPLAY HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS 2>/dev/null || true

# Waits until `xdotool search ARGS...` finds a window; prints its id.
wait_window() {
    i=0
    while [ "$i" -lt 200 ]; do
        id=$(xdotool search "$@" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        i=$((i + 1))
        sleep 0.05
    done
    return 1
}

# Waits until the screen has stayed the same for a second (the program has
# drawn what the last step asked for), 20 seconds at most.
settle() {
    import -window root "$work/before.rgb"
    same=0
    i=0
    while [ "$same" -lt 4 ] && [ "$i" -lt 80 ]; do
        sleep 0.25
        import -window root "$work/after.rgb"
        if cmp -s "$work/before.rgb" "$work/after.rgb"; then
            same=$((same + 1))
        else
            same=0
            mv "$work/after.rgb" "$work/before.rgb"
        fi
        i=$((i + 1))
    done
}

if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm=$!
    # openbox is up when it has claimed the screen for the window manager.
    i=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        i=$((i + 1))
        if [ "$i" -gt 200 ]; then
            echo "screenshot: openbox did not start" >&2
            cat "$work/wm.log" >&2
            exit 1
        fi
        sleep 0.05
    done
else
    echo "screenshot: no window manager installed: the windows get no frames (sudo apt-get install openbox)" >&2
fi

# Two liveries, painted and saved by the program's own operations.
"$painter" "$work/CAR27.BMP" 1
"$painter" "$work/CAR08.BMP" 2

# The desktop of a last run, for the program to bring back: the main window,
# the two pictures (Form0, the active one, is zoomed below), the palette
# window where the 100 % picture leaves room once the two are side by side,
# the grid on.
main_w=1040
main_h=680
cat >"$work/config/RadUzuzi/RADUZUZI.INI" <<EOF
[Options]
AutoSave=2
ShowGrid=1
[Palette]
X=660
Y=400
[Windows]
Count=1
[WindowsRestorer]
MainForm_Title=RadUzuzi
MainForm_Left=40
MainForm_Top=60
MainForm_Width=$main_w
MainForm_Height=$main_h
MainForm_WindowState=2
Form0_Title=$work/CAR27.BMP
Form0_Left=276
Form0_Top=0
Form0_WindowState=2
Form1_Title=$work/CAR08.BMP
Form1_Left=0
Form1_Top=0
Form1_WindowState=2
EOF

cd "$work"
"$program" >"$work/program.log" 2>&1 &
app=$!
wait_window --pid "$app" --onlyvisible --name '^RadUzuzi$' >/dev/null || {
    echo "screenshot: the program showed no main window; its output:" >&2
    cat "$work/program.log" >&2
    exit 1
}
# The palette window carries the program's name too: the main window is the larger.
main=""
area=0
for id in $(xdotool search --pid "$app" --onlyvisible --name '^RadUzuzi$'); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then
        area=$((WIDTH * HEIGHT))
        main=$id
    fi
done
# The pictures open right after the main window shows.
settle
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
# Zoom > 500% of the active picture, through its menu's keys.
xdotool key --clearmodifiers alt+z
settle
xdotool key 5
settle
# Window > Vertical: side by side, the zoomed picture scrolled in its half.
xdotool key --clearmodifiers alt+w
settle
xdotool key v
settle
# The wheel over the zoomed picture scrolls it to the number on the door.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 200)) $((Y + 300))
settle
xdotool click --repeat 2 --delay 100 5
xdotool mousemove $((X + 2000)) $((Y + 2000))
settle

# The main window with its frame, from the screen.
eval "$(xwininfo -id "$main" | awk '
    /Absolute upper-left X/ { print "x=" $NF }
    /Absolute upper-left Y/ { print "y=" $NF }
    /Width:/ { print "w=" $NF }
    /Height:/ { print "h=" $NF }')"
extents=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
if [ -n "$extents" ]; then
    IFS=, read -r left right top bottom <<EOF
$extents
EOF
    x=$((x - left))
    y=$((y - top))
    w=$((w + left + right))
    h=$((h + top + bottom))
fi
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage -strip "$out"
echo "screenshot: wrote $out (${w} x ${h})"
