#!/bin/sh
# Starts or stops the program's private web server: servicesrun.sh START | STOP
#
# The program writes services/servicesrun.sh from this template at every start; change this
# file, not the generated one. Runs under /bin/sh. One call at a time (a lock file), so a STOP
# and a START that follow each other closely run in their order. STOP returns once no process
# of the server is left; START returns once the server runs. Exit status 0 on success.

HTTPD={path_httpd}
SERVICE_NAME={service_name}

# Everything below lives beside the server's path: without a whole one (an empty value, say)
# the lock, the pid file and the folders would go to the file system's root.
case $HTTPD in
/?*/apache2/bin/?*) ;;
*)
    echo "servicesrun.sh: no valid server path (HTTPD='$HTTPD'), nothing done" >&2
    exit 1
    ;;
esac

# The server's logs name every file the web application fetched (a backup's random name is all
# that guards it over loopback) and the script's log tells how the server runs: like a
# distribution's web server logs they are kept from other accounts. Everything this script and
# the server make is the program's account's alone (the workers', for their own folders).
umask 077

# First of all, before anything that takes time: the program starts STOP and, half a second
# later, START without waiting, and they must run in that order.
SERVICES=${HTTPD%/apache2/bin/*}
exec 9>>"$SERVICES/servicesrun.lock" || exit 1
flock -w 60 9 || exit 1

# The server is Debian's own Apache: HTTPD is a link to it, so that its processes carry the
# configured name and can be told apart from any other web server on the machine.
SYSTEM_HTTPD=/usr/sbin/apache2

APACHE_ROOT=$SERVICES/apache2
PROGRAM_FOLDER=${SERVICES%/*}
CONF=$APACHE_ROOT/conf/httpd.conf
RUN=$APACHE_ROOT/run
LOGS=$APACHE_ROOT/logs
PIDFILE=$RUN/httpd.pid
LOG=$LOGS/servicesrun.log
# The kernel keeps the first 15 bytes of an executable's name for each process.
COMM=$(printf '%s' "${HTTPD##*/}" | cut -b 1-15)

log() {
    printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$LOG" 2>/dev/null
}

# True when process $1 runs this server: its first argument is the server's own path.
is_ours() {
    [ "$(tr '\0' '\n' 2>/dev/null <"/proc/$1/cmdline" | head -n 1)" = "$HTTPD" ]
}

# Every process of this server, the master and its children, also children the master left.
our_processes() {
    for dir in /proc/[0-9]*; do
        read -r comm 2>/dev/null <"$dir/comm" || continue
        [ "$comm" = "$COMM" ] || continue
        is_ours "${dir#/proc/}" && printf '%s\n' "${dir#/proc/}"
    done
}

# The master's process id from the pid file, when that process still is the server.
master_pid() {
    [ -r "$PIDFILE" ] || return 1
    pid=
    read -r pid 2>/dev/null <"$PIDFILE"
    case $pid in '' | *[!0-9]*) return 1 ;; esac
    is_ours "$pid" && printf '%s\n' "$pid"
}

# Waits up to $1 tenths of a second until no process of the server is left.
wait_until_gone() {
    tries=0
    while [ -n "$(our_processes)" ]; do
        [ "$tries" -ge "$1" ] && return 1
        sleep 0.1
        tries=$((tries + 1))
    done
}

signal_all() {
    for pid in $(our_processes); do
        kill "-$1" "$pid" 2>/dev/null
        # A stopped process acts on the signal only once it runs again.
        kill -CONT "$pid" 2>/dev/null
    done
}

stop() {
    if [ -z "$(our_processes)" ]; then
        log "STOP: $SERVICE_NAME is not running"
        rm -f "$PIDFILE"
        return 0
    fi
    signal_all TERM
    if ! wait_until_gone 150; then
        log "STOP: $SERVICE_NAME did not end on TERM, killing it"
        signal_all KILL
        wait_until_gone 50 || {
            log "STOP: $SERVICE_NAME could not be stopped"
            return 1
        }
    fi
    rm -f "$PIDFILE"
    log "STOP: $SERVICE_NAME stopped"
}

# Where the server's workers run when the program runs as root: Apache serves no pages as root,
# so they take the account that owns the program folder; when that is root, the system's web
# server account www-data, or nobody where there is none. The program gives the web
# application's Model.ini and the files of its cache to the same account.
worker_account_arguments() {
    [ "$(id -u)" = 0 ] || return 0
    uid=$(stat -c %u "$PROGRAM_FOLDER") || return 1
    gid=$(stat -c %g "$PROGRAM_FOLDER") || return 1
    if [ "$uid" = 0 ]; then
        account=nobody
        id -u www-data >/dev/null 2>&1 && account=www-data
        uid=$(id -u "$account") || return 1
        gid=$(id -g "$account") || return 1
    fi
    for folder in "$SERVICES/php/sessions" "$SERVICES/php/tmp"; do
        chown "$uid:$gid" "$folder" || return 1
    done
    WORKER_USER="#$uid"
    WORKER_GROUP="#$gid"
}

start() {
    if pid=$(master_pid); then
        log "START: $SERVICE_NAME already runs (process $pid)"
        return 0
    fi
    # Children of a master that was killed still hold the port.
    [ -n "$(our_processes)" ] && stop
    rm -f "$PIDFILE"
    if ! mkdir -p "${HTTPD%/*}" "$SERVICES/php/sessions" "$SERVICES/php/tmp"; then
        log "START: cannot create the folders of $SERVICE_NAME"
        return 1
    fi
    if [ ! -e "$HTTPD" ] || [ -L "$HTTPD" ]; then
        ln -sfn "$SYSTEM_HTTPD" "$HTTPD" || {
            log "START: cannot link $HTTPD to $SYSTEM_HTTPD"
            return 1
        }
    fi
    WORKER_USER=
    WORKER_GROUP=
    worker_account_arguments || {
        log "START: cannot choose the account of the web server's workers"
        return 1
    }
    # Only the PHP configuration of this server, not the system's configuration folder.
    PHP_INI_SCAN_DIR=
    export PHP_INI_SCAN_DIR
    # The lock stays with this script: the server must not inherit it.
    if [ -n "$WORKER_USER" ]; then
        "$HTTPD" -d "$APACHE_ROOT" -f "$CONF" -c "User $WORKER_USER" -c "Group $WORKER_GROUP" \
            </dev/null >>"$LOG" 2>&1 9>&-
    else
        "$HTTPD" -d "$APACHE_ROOT" -f "$CONF" </dev/null >>"$LOG" 2>&1 9>&-
    fi
    status=$?
    if [ "$status" -ne 0 ]; then
        log "START: $SERVICE_NAME refused to start (status $status)"
        return 1
    fi
    # The server detaches at once; it runs once it has written its pid file.
    tries=0
    until pid=$(master_pid); do
        if [ "$tries" -ge 150 ]; then
            log "START: $SERVICE_NAME did not come up, see $LOGS/error.log"
            return 1
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    log "START: $SERVICE_NAME runs (process $pid)"
}

case $1 in
START | STOP) ;;
*)
    echo "usage: $0 START|STOP" >&2
    exit 2
    ;;
esac

mkdir -p "$RUN" "$LOGS" 2>/dev/null
# An older version left the folder and its logs open to every account.
chmod go-rwx "$LOGS" 2>/dev/null
for file in "$LOGS"/*; do
    [ -f "$file" ] && chmod go-rwx "$file" 2>/dev/null
done
if [ "$1" = START ]; then
    start
else
    stop
fi
