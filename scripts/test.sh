#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite; then the same suite once more in
# the sanitizer build (clang, ASan + UBSan, with the fuzz targets): scripts/test-sanitized.sh.
# The second run is opt-in (LOKMAR_SANITIZED=1) until the whole merged suite has passed it once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
if [ "${LOKMAR_SANITIZED:-0}" != 0 ]; then
    scripts/test-sanitized.sh "$@"
fi
