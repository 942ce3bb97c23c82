#!/usr/bin/env bash
# Builds the plugin, the host and the demo (nothing else), creates the SQLite demo database and
# runs the plugin on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S "$root" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target morvel morvel-host morvel-demo
db="$root/build/demo.db"
rm -f "$db"
cat demo/schema.sql demo/demo.sql | sqlite3 "$db"
printf 'Driver=SQLite3\nDatabase=%s\n' "$db" > build/demo-params.txt
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # No screen: the same window offscreen, with a short scripted conversion.
  export QT_QPA_PLATFORM=offscreen
  # Qt warns when no session gave this shell a runtime folder (a root shell, a container).
  [ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR="$(mktemp -d)"
  build/host/morvel-host build/plugin/morvel.so --info --background
  build/demo/morvel-demo build/demo-params.txt build/demo-window.png
  exit 0
fi
build/host/morvel-host build/plugin/morvel.so --info --background
build/host/morvel-host build/plugin/morvel.so --execute 0 --site 0 --params-file build/demo-params.txt "$@"
