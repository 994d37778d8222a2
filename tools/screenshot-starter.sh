#!/bin/sh
# Takes the documentation's pictures of the starter's window (compact, and with its process
# lists) under offscreen Qt and writes them to docs/images/.
# Usage: tools/screenshot-starter.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target lokmar-screenshot-starter
QT_QPA_PLATFORM=offscreen "$build/tools/lokmar-screenshot-starter" "$root/docs/images"
