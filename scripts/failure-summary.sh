#!/usr/bin/env bash
# Prints, for each test that failed in the last ctest run of a build folder, the lines where it
# said why (GoogleTest's failures, an uncaught exception, a sanitizer's report), at the end of
# the run's output: a short view of a long log shows its tail, and the summary above it names
# the failed tests only.
#   scripts/failure-summary.sh BUILD_FOLDER
set -uo pipefail
log=$1/Testing/Temporary/LastTest.log
failed=$1/Testing/Temporary/LastTestsFailed.log
[ -s "$failed" ] && [ -f "$log" ] || exit 0
echo "==== Why each failed test failed (the whole output is in $log) ===="
# ctest's log holds each test's output whole, from "N/M Test: name" to "Test Passed." or the
# word of its failure.
awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3; kept = ""; count = 0; after = 0; next }
    /: Failure$|C\+\+ exception with description|terminate called|ERROR: AddressSanitizer|runtime error:|SUMMARY: / { after = 7 }
    after > 0 && count < 40 { kept = kept "    " substr($0, 1, 300) "\n"; ++count; --after }
    /^Test (Failed|Fail)/ { printf "%s\n%s", name, (kept == "" ? "    (no failure line; see the log)\n" : kept) }
' "$log" | tail -n 200
