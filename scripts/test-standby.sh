#!/usr/bin/env bash
# A primary and a streaming standby for the failover test, on loopback: `start DIR` makes the primary
# as scripts/test-server.sh does (its roles and test database included), clones the standby from it
# with pg_basebackup -R and writes the addresses naming both to DIR/uri (the stations' role) and
# DIR/owner-uri (the owner), with target_session_attrs=read-write: libpq takes whichever of the two
# accepts writes. Commits wait for the standby (synchronous replication), so a commit the primary
# confirmed is on the standby too. `failover DIR` kills the primary (immediate stop, as a crash) and
# promotes the standby; `stop DIR` stops both and removes them.
set -euo pipefail
action=${1:?start, failover or stop}
dir=${2:?folder}
here=$(cd "$(dirname "$0")" && pwd)

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u nobody --); fi

stop_standby() {
    local standby
    standby=$(cat "$dir/standby" 2>/dev/null || true)
    if [ -n "$standby" ] && [ -f "$standby/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$standby/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    [ -n "$standby" ] && rm -rf "$standby"
    return 0
}

case "$action" in
stop)
    stop_standby
    bash "$here/test-server.sh" stop "$dir/primary"
    rm -rf "$dir"
    exit 0
    ;;
failover)
    primary=$(cat "$dir/primary/cluster")
    standby=$(cat "$dir/standby")
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$primary/data" -m immediate -w stop >/dev/null
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$standby/data" -w -t 30 promote >/dev/null
    echo "standby promoted"
    exit 0
    ;;
esac

stop_standby
bash "$here/test-server.sh" stop "$dir/primary"
rm -rf "$dir"
mkdir -p "$dir"
bash "$here/test-server.sh" start "$dir/primary" >/dev/null
primary=$(cat "$dir/primary/cluster")
port=$(sed -n 's/^port = //p' "$primary/data/postgresql.conf" | tail -1)
# Commits wait until the standby has them (test-server.sh turns that off for speed).
printf "synchronous_commit = on\nsynchronous_standby_names = '*'\n" >>"$primary/data/postgresql.conf"
"${as_owner[@]}" "$bindir/pg_ctl" -D "$primary/data" -w reload >/dev/null

standby=$(mktemp -d /tmp/pondamir-teststandby.XXXXXX)
echo "$standby" >"$dir/standby"
if [ "$(id -u)" -eq 0 ]; then chown nobody "$standby"; fi
chmod 0755 "$standby"
"${as_owner[@]}" "$bindir/pg_basebackup" -h 127.0.0.1 -p "$port" -U postgres -D "$standby/data" -R -X stream -c fast \
    --no-sync >"$standby/basebackup.log" 2>&1 || { cat "$standby/basebackup.log" >&2; exit 1; }
for attempt in $(seq 1 20); do
    standby_port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$standby_port") 2>/dev/null && continue
    # Promoted, it has no standby of its own to wait for.
    printf "port = %s\nunix_socket_directories = '%s'\nsynchronous_standby_names = ''\n" "$standby_port" "$standby" \
        >>"$standby/data/postgresql.conf"
    if "${as_owner[@]}" "$bindir/pg_ctl" -D "$standby/data" -l "$standby/server.log" -w -t 30 start >/dev/null; then
        break
    fi
    standby_port=
done
[ -n "${standby_port:-}" ] || { cat "$standby/server.log" >&2; exit 1; }
# Until the standby streams, commits on the primary would wait.
for attempt in $(seq 1 50); do
    streaming=$("$bindir/psql" -X -At -h 127.0.0.1 -p "$port" -U postgres -d postgres \
        -c "SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'")
    [ "$streaming" = 1 ] && break
    sleep 0.2
done
[ "$streaming" = 1 ] || { echo "standby does not stream" >&2; cat "$standby/server.log" >&2; exit 1; }

both="127.0.0.1:$port,127.0.0.1:$standby_port/pondamir?target_session_attrs=read-write"
echo "postgresql://pondamir_station@$both" >"$dir/uri"
echo "postgresql://pondamir@$both" >"$dir/owner-uri"
echo "primary on port $port, standby on port $standby_port"
