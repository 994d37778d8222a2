#!/bin/sh
# Takes the documentation's screenshots of the UI toolkit (Form1 and the two confirmation
# dialogs) on a virtual X display and writes them to docs/images/.
# Needs the Debian package xvfb. Usage: tools/screenshot-ui.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target lokmar-screenshot-ui
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    "$build/tools/lokmar-screenshot-ui" "$root/docs/images"
