#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite; then the same suite once more in
# the sanitizer build (clang, ASan + UBSan, with the fuzz targets): scripts/test-sanitized.sh.
# LOKMAR_SANITIZED=0 skips the second run on a developer machine; CI runs both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
if [ "${LOKMAR_SANITIZED:-1}" != 0 ]; then
    scripts/test-sanitized.sh "$@"
fi
