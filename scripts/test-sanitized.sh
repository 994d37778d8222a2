#!/usr/bin/env bash
# The suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer, into
# build-san/; the fuzz targets join it (label "fuzz", bounded runs). Every program the tests
# start (the program itself, the simulated handle) runs instrumented too, so a memory error, a
# leak or undefined behaviour anywhere fails its test. Only what the suite runs is built (no
# benchmarks, no screenshot tools), and the slow roads listed in kNormalBuildOnly run in the
# normal build only (docs/fuzzing-and-sanitizers.md gives the reasons).
#   scripts/test-sanitized.sh [build|run|all] [ctest options...]
# "build" only configures and builds (scripts/test.sh runs it beside the normal suite), "run"
# only runs the suite of a build made before; "all", the default, does both.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-san
phase=all
case "${1:-}" in build | run | all) phase=$1 && shift ;; esac

build() {
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # Line tables are all a sanitizer report needs for its stack; full debug information and
    # -O2 only made the build slower.
    local flags="-O1 -gline-tables-only -DNDEBUG"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
        -DLOKMAR_SANITIZE=ON -DLOKMAR_FUZZ=ON -DLOKMAR_BENCH=OFF -DLOKMAR_DOC_TOOLS=OFF \
        "${launcher[@]}"
    cmake --build "$dir" -j "${JOBS:-$(nproc)}"
}

# Roads whose program code other tests of this build cover, and whose time goes into waiting on
# a window manager or a web server rather than into the program.
kNormalBuildOnly=(
    'TrayDesktop\.'
    'ManagerWebServer\.'
)

run() {
    local supp=$PWD/tests/sanitizers/lsan-suppressions.txt
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0
    export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}
    local normal_only
    normal_only=$(IFS='|'; echo "^(${kNormalBuildOnly[*]})")
    local status=0
    ctest --test-dir "$dir" --output-on-failure -j "${CTEST_JOBS:-$((2 * $(nproc)))}" -E "$normal_only" "$@" || status=$?
    [ "$status" = 0 ] || scripts/failure-summary.sh "$dir"
    return "$status"
}

[ "$phase" = run ] || build
[ "$phase" = build ] || run "$@"
