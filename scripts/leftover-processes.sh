#!/usr/bin/env bash
# Lists and ends every process that still runs from below FOLDER once a test run is over, and
# exits with status 1 when there was one, so the run fails and says which.
#   scripts/leftover-processes.sh FOLDER
# Which processes those are is the tests' own rule (tests/support/ProcessesBelow.h, described
# in docs/web-server.md), applied by the built lokmar-processes-below (LOKMAR_PROCESSES_BELOW,
# else the one in build/tests): one whose program, working folder, start-up link or shell
# script lies below FOLDER. A process whose words merely name a file there (a `less` of a
# test's log) is left alone. An empty FOLDER or "/" is refused (status 2).
set -uo pipefail
[ $# = 1 ] || {
    echo "usage: $0 FOLDER" >&2
    exit 2
}
folder=$1
tool=${LOKMAR_PROCESSES_BELOW:-$(dirname "$0")/../build/tests/lokmar-processes-below}
[ -x "$tool" ] || {
    echo "$0: $tool is missing: build the tests first" >&2
    exit 2
}

leftovers() { "$tool" "$folder"; }

found=$(leftovers) || exit 2
[ -z "$found" ] && exit 0
echo "Processes a test left running below $folder:" >&2
for pid in $found; do
    printf '  %s (user %s): %s\n' "$pid" "$(stat -c %U "/proc/$pid" 2>/dev/null)" \
        "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
done
# TERM first (the web server ends its workers itself), KILL for what is left.
for pid in $found; do kill -TERM "$pid" 2>/dev/null; done
for _ in $(seq 50); do
    [ -z "$(leftovers)" ] && exit 1
    sleep 0.1
done
for pid in $(leftovers); do kill -KILL "$pid" 2>/dev/null; done
exit 1
