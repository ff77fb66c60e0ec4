#!/usr/bin/env bash
# Builds (Release, without the Qt layers) and starts the online account service,
# zephyn_vantor_server, on port 5000 with its SQLite database in build/server-data/, as the debug
# client expects. Flags and ZV_* variables change that (scripts/run-server.sh --help), e.g.
#   ZV_DATABASE=postgresql://accounts@db.example.org/zv scripts/run-server.sh --tls-cert c.pem --tls-key k.pem
# ZV_JOBS=n sets the parallel build jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/server"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BUILD_APP=OFF -DZV_BUILD_TESTS=OFF \
  -DZV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${ZV_JOBS:-$(nproc)}" --target zephyn_vantor_server
mkdir -p "$root/build/server-data"
export ZV_DATABASE="${ZV_DATABASE:-sqlite:$root/build/server-data/accounts.sqlite3}"
exec "$build/zephyn_vantor_server" "$@"
