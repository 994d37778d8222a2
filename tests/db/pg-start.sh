#!/usr/bin/env bash
# Starts a private PostgreSQL 15 for the database tests and benchmarks.
#
#   pg-start.sh STATE_FILE
#
# The cluster lives in a fresh folder below ${TMPDIR:-/tmp} (a build tree below /root would not
# be reachable by an unprivileged server), listens on a Unix socket in that folder and on a free
# loopback port, and accepts SCRAM password logins only. STATE_FILE receives KEY=VALUE lines
# (host, port, socket folder, superuser and password) that the tests read; pg-stop.sh undoes it.
set -euo pipefail

state_file=$1
pg_bin=${LOKMAR_PG_BIN:-/usr/lib/postgresql/15/bin}
here=$(cd "$(dirname "$0")" && pwd)

[ -x "$pg_bin/initdb" ] || { echo "PostgreSQL 15 not found in $pg_bin" >&2; exit 1; }
mkdir -p "$(dirname "$state_file")"
# A state file left by an aborted run names a server that may still be running.
[ -f "$state_file" ] && "$here/pg-stop.sh" "$state_file" || true

base=$(mktemp -d "${TMPDIR:-/tmp}/lokmar-pg.XXXXXX")
chmod 0755 "$base"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root.
    server_user=${LOKMAR_PG_USER:-nobody}
    server_group=$(id -gn "$server_user")
    chown "$server_user:$server_group" "$base"
    run_as=(setpriv --reuid="$server_user" --regid="$server_group" --clear-groups --)
fi

superuser=lokmar_admin
# The password holds ODBC and SQL delimiters on purpose, so every test exercises the quoting.
password="pw;{x}'\"$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
umask 077
printf '%s\n' "$password" >"$base/pwfile"
[ ${#run_as[@]} -eq 0 ] || chown "$server_user:$server_group" "$base/pwfile"

"${run_as[@]}" "$pg_bin/initdb" -D "$base/data" -U "$superuser" --pwfile="$base/pwfile" \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --no-locale \
    --no-instructions >"$base/initdb.log" 2>&1 || { cat "$base/initdb.log" >&2; exit 1; }
rm -f "$base/pwfile"

cat >>"$base/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$base'
max_connections = 200
shared_buffers = 16MB
fsync = off
synchronous_commit = off
full_page_writes = off
CONF

# Another server may take a port between our choice and the bind: try a few.
started=0
for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if "${run_as[@]}" "$pg_bin/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 \
        -o "-p $port" start >/dev/null 2>&1; then
        started=1
        break
    fi
done
if [ $started -ne 1 ]; then
    cat "$base/server.log" >&2 || true
    rm -rf "$base"
    exit 1
fi

{
    echo "PG_BASE=$base"
    echo "PG_BIN=$pg_bin"
    echo "PG_HOST=127.0.0.1"
    echo "PG_PORT=$port"
    echo "PG_SOCKET_DIR=$base"
    echo "PG_SUPERUSER=$superuser"
    echo "PG_PASSWORD=$password"
    [ ${#run_as[@]} -eq 0 ] || echo "PG_SERVER_USER=$server_user"
} >"$state_file.tmp"
mv "$state_file.tmp" "$state_file"
echo "PostgreSQL started in $base on port $port"
