#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: `start DIR` creates and starts it on a free port on
# loopback, in a temporary folder, and writes the addresses of its test database to DIR/uri (as the
# stations' role pondamir_station, which owns nothing) and DIR/owner-uri (as its owner pondamir);
# `stop DIR` stops it and removes both. `halt DIR` stops it at once, as a crash would (nothing is
# shut down in order), `resume DIR` starts it again on the same port. Run as root, the server runs as
# the unprivileged user nobody (PostgreSQL refuses root).
set -euo pipefail
action=${1:?start, stop, halt or resume}
dir=${2:?folder}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found (make deps)" >&2; exit 1; }

as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u nobody --); fi

stop() {
    local cluster
    cluster=$(cat "$dir/cluster" 2>/dev/null || true)
    if [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    [ -n "$cluster" ] && rm -rf "$cluster"
    rm -rf "$dir"
}

if [ "$action" = stop ]; then
    stop
    exit 0
fi

if [ "$action" = halt ] || [ "$action" = resume ]; then
    cluster=$(cat "$dir/cluster")
    if [ "$action" = halt ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null
    else
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 start >/dev/null
    fi
    exit 0
fi

stop
mkdir -p "$dir"
# Below /tmp, which every user can reach, whatever the folders above the build are.
cluster=$(mktemp -d /tmp/pondamir-testserver.XXXXXX)
echo "$cluster" >"$dir/cluster"
if [ "$(id -u)" -eq 0 ]; then chown nobody "$cluster"; fi
chmod 0755 "$cluster"
"${as_owner[@]}" "$bindir/initdb" -D "$cluster/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
    --no-sync >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log" >&2; exit 1; }
# A user that must give its password, for the tests of refused credentials and of the password file.
sed -i '1i host all pruefer 127.0.0.1/32 scram-sha-256' "$cluster/data/pg_hba.conf"

for attempt in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    cat >>"$cluster/data/postgresql.conf" <<CONF
port = $port
listen_addresses = '127.0.0.1'
unix_socket_directories = '$cluster'
max_connections = 200
CONF
    # The tests need no durability; benchmarks (PONDA_DURABLE=1) measure a server as a site runs it.
    if [ "${PONDA_DURABLE:-0}" != 1 ]; then
        printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' >>"$cluster/data/postgresql.conf"
    fi
    if "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 start >/dev/null; then
        break
    fi
    sed -i '/^port = /,$d' "$cluster/data/postgresql.conf"
    port=
done
[ -n "${port:-}" ] || { cat "$cluster/server.log" >&2; exit 1; }

psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres)
# The owner of the test database makes the schemas and tables; the stations log in as
# pondamir_station, a role of their own. pruefer is a station that gives a password; pondamir_helfer a
# role that shares the owner's rights, which no station may have.
"${psql[@]}" -d postgres -c "CREATE ROLE pondamir LOGIN" -c "CREATE DATABASE pondamir OWNER pondamir" \
    -c "CREATE ROLE pondamir_station LOGIN" \
    -c "CREATE ROLE pruefer LOGIN PASSWORD 'geheim' IN ROLE pondamir_station" \
    -c "CREATE ROLE pondamir_helfer LOGIN IN ROLE pondamir" \
    -c "CREATE DATABASE pondamir_c OWNER pondamir LOCALE 'C' TEMPLATE template0"
"${psql[@]}" -d pondamir -c "CREATE EXTENSION citext" -c "GRANT ALL ON SCHEMA public TO pondamir"
echo "postgresql://pondamir_station@127.0.0.1:$port/pondamir" >"$dir/uri"
echo "postgresql://pondamir@127.0.0.1:$port/pondamir" >"$dir/owner-uri"
echo "test server on port $port"
