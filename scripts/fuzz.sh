#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets with clang (ASan + UBSan) into build-san/ and runs
# every target (or the ones named) for the given seconds each, all at once at low priority.
# Prints the executions of each target at the end; findings are left as
# build-san/fuzz/corpus/<target>-crash-* (and -leak-*, -timeout-*).
#   scripts/fuzz.sh [seconds per target, default 600] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
export CCACHE_DIR=${CCACHE_DIR:-/work/.ccache}
dir=build-san # the sanitizer build of the suite: same configuration, one build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLOKMAR_SANITIZE=ON -DLOKMAR_FUZZ=ON \
    $(command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
    mapfile -t targets < <(sed -n 's/^lokmar_fuzz_target(\([a-z_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
fi
cmake --build "$dir" -j "${JOBS:-4}" --target "${targets[@]}"
logs=$dir/fuzz/logs
mkdir -p "$logs"
pids=()
for t in "${targets[@]}"; do
    nice -n 19 scripts/fuzz-run.sh "$dir/fuzz/$t" "$dir/fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
        -max_total_time="$seconds" -max_len=512 -print_final_stats=1 >"$logs/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for t in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)
    verdict=ok
    grep -qE '^==[0-9]+==ERROR|invariant broken|^SUMMARY' "$logs/$t.log" && verdict=FINDING
    printf '%-28s %12s executions  %s\n' "$t" "${runs:-?}" "$verdict"
done
exit $status
