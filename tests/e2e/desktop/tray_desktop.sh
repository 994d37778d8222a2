#!/bin/sh
# The program on a desktop as a user meets it: a virtual X display with a window manager
# (openbox) and at first no notification area. Minimising must leave the window in the window
# list, where activating it brings it back; once a notification area (trayer) appears, the
# program's icon joins it and minimising hides the window into it (the icon's menu and its
# "Open" are driven by the GUI tests). Run by ctest:
# tray_desktop.sh <program folder> <source folder>
set -eu
program_dir=$1
source_dir=$2
title="Vorlane S Utilities"

folder=$(mktemp -d "${TMPDIR:-/tmp}/lokmar-desktop-XXXXXX")
pids=""
xserver=""
# What tells a failure's cause, in the test's log: the program's and the X server's output, the
# windows on the display, and whether the display still answers.
report() {
    echo "--- program's standard error:" >&2
    cat "$folder/program.err" >&2 2>/dev/null || true
    echo "--- the X server's output:" >&2
    cat "$folder/xserver.log" >&2 2>/dev/null || true
    [ -n "${DISPLAY:-}" ] || return 0
    echo "--- windows on the display:" >&2
    xdotool search --name . getwindowname %@ >&2 2>/dev/null || true
    # A program that cannot connect to a display the window manager reached tells apart an X
    # server that ended from one that refused the program.
    if xdpyinfo >/dev/null 2>&1; then
        echo "--- the display $DISPLAY still answers" >&2
    else
        echo "--- the display $DISPLAY no longer answers: its X server ended" >&2
    fi
}
cleanup() {
    status=$?
    [ "$status" = 0 ] || report
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    # The X server goes last, once its clients are gone.
    [ -z "$pids" ] || wait $pids 2>/dev/null || true
    [ -z "$xserver" ] || { kill "$xserver" 2>/dev/null; wait "$xserver" 2>/dev/null; } || true
    rm -rf "$folder"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
within() {
    seconds=$1
    shift
    i=0
    while [ "$i" -lt $((seconds * 5)) ]; do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.2
        i=$((i + 1))
    done
    return 1
}

# A display of this test's own: the X server takes a free number itself and writes it to the
# descriptor once it accepts clients, so a test or suite beside this one never gets the same.
# -noreset: a server that resets whenever its last client leaves refuses a client connecting in
# that moment (the program after a probe of xprop).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$folder/display" \
    >"$folder/xserver.log" 2>&1 &
xserver=$!
display_named() { grep -qx '[0-9][0-9]*' "$folder/display"; }
within 30 display_named || fail "the X server did not start"
DISPLAY=:$(cat "$folder/display")
export DISPLAY

cp "$program_dir/LokmarUtilities" "$source_dir/dist/Setting.ini" "$folder/"
cp -r "$program_dir/Images" "$folder/"
mkdir -p "$folder/Restart" "$folder/dosdevices"
# The shipped settings keep the tray on; the identity is the utility's, and the scan's balloons
# stay away from the tray's corner, where the menu pops up. A link to an unplugged adapter
# keeps the port search away from the machine's own serial ports.
sed -i -e 's/^optLiteModeNoDB=.*/optLiteModeNoDB=1/' \
    "$folder/Setting.ini"
ln -s "$folder/unplugged" "$folder/dosdevices/com3"

shown() { xdotool search --onlyvisible --name "^$title" >/dev/null; }
hidden() { ! shown; }
state() { xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
iconic() { [ "$(state)" = "Iconic" ]; }

openbox >"$folder/openbox.log" 2>&1 &
pids="$pids $!"
within 10 xprop -root _NET_SUPPORTING_WM_CHECK || fail "the window manager did not start"

QT_QPA_PLATFORM=xcb "$folder/LokmarUtilities" >"$folder/program.out" 2>"$folder/program.err" &
program=$!
pids="$pids $program"
within 120 shown || fail "the main window never showed"
window=$(xdotool search --onlyvisible --name "^$title" | head -1)
if grep -q "No Icon set" "$folder/program.err"; then fail "the tray icon was shown without a picture"; fi

# The title bar's minimise button: left of the close button, 7 pixels apart, 20 x 21 each.
minimise() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH - 20 - 20 - 7 + 10)) $((Y + 2 + 10)) click 1
}

echo "no notification area: minimise, then restore from the window list"
minimise
within 10 iconic || fail "minimising did not iconify the window (state: $(state))"
hidden || fail "the minimised window is still shown"
xdotool windowactivate "$window"
within 10 shown || fail "activating the window from the window list did not bring it back"

echo "a notification area appears: the icon joins it"
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$folder/trayer.log" 2>&1 &
pids="$pids $!"
icon_in_tray() {
    panel=$(xdotool search --name '^panel$' | head -1)
    [ -n "$panel" ] && xwininfo -id "$panel" -tree | grep -q '"LokmarUtilities"'
}
within 15 icon_in_tray || fail "the program's icon did not join the notification area"

echo "minimise hides into the tray"
minimise
within 10 hidden || fail "minimising with a tray did not hide the window"
[ "$(state)" != "Iconic" ] || fail "the window was iconified instead of hidden into the tray"
xdotool search --name "^$title" >/dev/null || fail "the hidden window is gone"
echo "passed"
