#!/usr/bin/env bash
# Stops the server that pg-start.sh recorded in STATE_FILE and removes its folder.
#
#   pg-stop.sh STATE_FILE
set -euo pipefail

state_file=$1
[ -f "$state_file" ] || exit 0
base=$(sed -n 's/^PG_BASE=//p' "$state_file")
pg_bin=$(sed -n 's/^PG_BIN=//p' "$state_file")
server_user=$(sed -n 's/^PG_SERVER_USER=//p' "$state_file")

run_as=()
if [ -n "$server_user" ] && [ "$(id -u)" -eq 0 ]; then
    run_as=(setpriv --reuid="$server_user" --regid="$(id -gn "$server_user")" --clear-groups --)
fi
if [ -n "$base" ] && [ -d "$base/data" ]; then
    "${run_as[@]}" "$pg_bin/pg_ctl" -D "$base/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
fi
case "$base" in
*/lokmar-pg.*) rm -rf "$base" ;;
esac
rm -f "$state_file"
