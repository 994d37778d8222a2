#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite; then the same suite once more in
# the sanitizer build (clang, ASan + UBSan, with the fuzz targets): scripts/test-sanitized.sh.
# LOKMAR_SANITIZED=0 skips the second run on a developer machine; CI runs both.
# Most of the normal suite's time is spent waiting on the simulated handle, the database and
# the web server, so the sanitizer build runs beside it at the lowest priority and its suite
# follows once both are done.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Every test's folders go below a folder of this run's own, so that after the suite anything a
# test left running there is found and ended (a web server that outlived its folder held its
# port until the machine restarted). Open to all: the web server's workers and the database
# server run as other accounts when the suite runs as root.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/lokmar-run.XXXXXX")
chmod 0755 "$run_tmp"
export TMPDIR=$run_tmp
status=0
sanitized=${LOKMAR_SANITIZED:-1}
san_log=build/sanitizer-build.log
san_pid=
stop_sanitizer_build() {
    [ -z "$san_pid" ] || kill -- "-$san_pid" 2>/dev/null || true
}
finish() {
    stop_sanitizer_build
    rm -rf "$run_tmp" 2>/dev/null || true
}
trap finish EXIT
if [ "$sanitized" != 0 ]; then
    setsid nice -n 19 scripts/test-sanitized.sh build >"$san_log" 2>&1 &
    san_pid=$!
fi
# Two tests per core: most of a test's time is a wait on a handle, a timer or a server.
ctest --test-dir build --output-on-failure -j "$((2 * $(nproc)))" "$@" || status=$?
[ "$status" = 0 ] || scripts/failure-summary.sh build
scripts/leftover-processes.sh "$run_tmp" || status=1
[ "$status" = 0 ] || exit "$status"
if [ "$sanitized" != 0 ]; then
    if ! wait "$san_pid"; then
        san_pid=
        cat "$san_log"
        echo "The sanitizer build failed (log above, $san_log)." >&2
        exit 1
    fi
    san_pid=
    scripts/test-sanitized.sh run "$@" || status=$?
    scripts/leftover-processes.sh "$run_tmp" || status=1
fi
exit "$status"
