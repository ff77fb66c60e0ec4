#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on loopback for the account service's suite, which reads its
# address from ZV_TEST_POSTGRES_URL.
#   scripts/test-postgres.sh start DIR [PORT]   creates and starts a cluster in DIR (port 55432) and
#                                               prints the address to export as ZV_TEST_POSTGRES_URL
#   scripts/test-postgres.sh stop DIR           stops it (DIR may then be deleted)
# Run as root, the cluster belongs to the postgres user, as PostgreSQL refuses to run as root.
set -euo pipefail
action="${1:-}"
dir="${2:-}"
port="${3:-55432}"
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR [PORT]" >&2
  exit 2
fi
bin="$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -n 1)"
if [ -z "$bin" ]; then
  echo "PostgreSQL is not installed: run scripts/setup.sh" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -A trust -U zv -E UTF8 --no-sync >"$dir/initdb.log"
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null
    as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U zv zv_test
    echo "postgresql://zv@127.0.0.1:$port/zv_test"
    ;;
  stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  *)
    echo "usage: $0 start|stop DIR [PORT]" >&2
    exit 2
    ;;
esac
