#!/usr/bin/env bash
# The whole suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer, into
# build-san/; the fuzz targets join it (label "fuzz", bounded runs). Every program the tests
# start (the program itself, the simulated handle) runs instrumented too, so a memory error, a
# leak or undefined behaviour anywhere fails its test.
#   scripts/test-sanitized.sh [ctest options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-san
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLOKMAR_SANITIZE=ON -DLOKMAR_FUZZ=ON "${launcher[@]}"
cmake --build "$dir" -j "${JOBS:-$(nproc)}"

supp=$PWD/tests/sanitizers/lsan-suppressions.txt
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}
ctest --test-dir "$dir" --output-on-failure -j "${CTEST_JOBS:-$(nproc)}" "$@"
