#!/usr/bin/env bash
# Lists and ends every process that still runs from below FOLDER once a test run is over: its
# program, or the script its shell runs, lies there (a test's program folder, a web server it
# started). Exit status 1 when there was one, so the run fails and says which.
#   scripts/leftover-processes.sh FOLDER
set -uo pipefail
folder=${1:?usage: $0 FOLDER}
folder=${folder%/}

below() {
    local pid=$1 word count=0
    while IFS= read -r -d '' word && [ $count -lt 2 ]; do
        case $word in "$folder"/*) return 0 ;; esac
        count=$((count + 1))
    done 2>/dev/null <"/proc/$pid/cmdline"
    return 1
}

leftovers() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
        below "$pid" && echo "$pid"
    done
}

found=$(leftovers)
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
