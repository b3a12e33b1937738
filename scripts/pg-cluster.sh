#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and the benchmarks: a new cluster in
# a temporary folder, listening on a free loopback port only, with a generated
# password kept in a password file of its own. Run as root, the server runs as
# the postgres user.
#
#   pg-cluster.sh start STATE   starts one; writes STATE (url=, pgpass=, folder=)
#   pg-cluster.sh stop STATE    stops it and removes its folder and STATE
#   pg-cluster.sh run CMD...    starts one, runs CMD with QV_POSTGRESQL_URL and
#                               PGPASSFILE set, and stops it, also on failure
set -euo pipefail

fail() {
    echo "pg-cluster: $*" >&2
    exit 1
}

bindir() {
    local initdb
    initdb=$(ls -d /usr/lib/postgresql/*/bin/initdb 2>/dev/null | sort -V | tail -n 1 || true)
    [ -n "$initdb" ] || fail "no PostgreSQL server found (Debian package postgresql-15); run bash scripts/setup.sh as root"
    dirname "$initdb"
}

# Runs a command as the server's user: postgres when root (the server refuses root).
as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        id postgres >/dev/null 2>&1 || fail "user postgres is missing (it comes with the package postgresql-15)"
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start() {
    local state=$1 bin folder password port log
    # A server left by a run that was killed goes first.
    stop "$state"
    bin=$(bindir)
    # Under /tmp: the server's user must reach it, whatever folder the caller works in.
    folder=$(mktemp -d /tmp/qv-postgresql.XXXXXX)
    password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    (
        umask 077
        printf '%s\n' "$password" >"$folder/password"
        printf '127.0.0.1:*:*:postgres:%s\n' "$password" >"$folder/pgpass"
    )
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$folder" "$folder/password"
    fi
    log=$folder/server.log
    as_server "$bin/initdb" -D "$folder/data" -U postgres --pwfile="$folder/password" --auth=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 || {
        cat "$folder/initdb.log" >&2
        fail "initdb failed in $folder"
    }
    rm -f "$folder/password"
    # Loopback only, no socket file; durability is not wanted of test data.
    cat >>"$folder/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = ''
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        if as_server "$bin/pg_ctl" -D "$folder/data" -l "$log" -o "-p $port" -w -t 60 start >/dev/null 2>&1; then
            printf 'url=postgresql://postgres@127.0.0.1:%s/postgres\npgpass=%s\nfolder=%s\n' \
                "$port" "$folder/pgpass" "$folder" >"$state"
            echo "pg-cluster: PostgreSQL started on 127.0.0.1:$port in $folder"
            return 0
        fi
        grep -q 'could not bind\|already in use' "$log" 2>/dev/null || break
    done
    cat "$log" >&2 2>/dev/null || true
    rm -rf "$folder"
    fail "the PostgreSQL server did not start"
}

stop() {
    local state=$1 folder
    [ -f "$state" ] || return 0
    folder=$(sed -n 's/^folder=//p' "$state")
    if [ -n "$folder" ] && [ -d "$folder/data" ]; then
        as_server "$(bindir)/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    [ -n "$folder" ] && rm -rf "$folder"
    rm -f "$state"
}

case ${1:-} in
start) start "${2:?state file}" ;;
stop) stop "${2:?state file}" ;;
run)
    shift
    state=$(mktemp)
    trap 'stop "$state"' EXIT
    start "$state"
    export QV_POSTGRESQL_URL PGPASSFILE
    QV_POSTGRESQL_URL=$(sed -n 's/^url=//p' "$state")
    PGPASSFILE=$(sed -n 's/^pgpass=//p' "$state")
    "$@"
    ;;
*) fail "usage: pg-cluster.sh start STATE | stop STATE | run COMMAND..." ;;
esac
