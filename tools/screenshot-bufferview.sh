#!/bin/sh
# Takes the screenshot of the buffer view with its request test frame ("response_request test")
# open on a virtual X display and writes it to docs/images/bufferview-request-test.png.
# Needs the Debian package xvfb. Usage: tools/screenshot-bufferview.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target lokmar-screenshot-bufferview
mkdir -p "$root/docs/images"
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    "$build/tools/lokmar-screenshot-bufferview" "$root/docs/images/bufferview-request-test.png"
