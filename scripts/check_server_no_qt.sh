#!/usr/bin/env bash
# Fails when Qt reaches the online account service: a compile command of src/server/ or
# tests/server/ (or of a batch of them in a unity build) with a Qt include path or definition, or a
# Qt library linked into zephyn_vantor_server. Takes the build folder (build/test by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"
python3 - "$build/compile_commands.json" <<'PY'
import json, re, sys
commands = json.load(open(sys.argv[1]))
places = ("/src/server/", "/tests/server/", "/zv_server.dir/Unity/", "/zv_server_tests.dir/Unity/")
server = [c for c in commands if any(place in c["file"] for place in places)]
if not server:
    sys.exit("no compile commands for the account service in " + sys.argv[1])
qt = re.compile(r"qt[56]|-DQT_", re.IGNORECASE)
offending = [c["file"] for c in server if qt.search(c.get("command", " ".join(c.get("arguments", []))))]
if offending:
    sys.exit("Qt reaches the account service:\n  " + "\n  ".join(offending))
PY
if ldd "$build/zephyn_vantor_server" | grep -i 'libqt'; then
  echo "zephyn_vantor_server links Qt" >&2
  exit 1
fi
echo "server: no Qt"
