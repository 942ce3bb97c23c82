#!/usr/bin/env bash
# xvfb.sh start|stop DIR: a throw-away X server with a window manager, so that windows get real
# frames. "start" fails unless both answer; DIR/display then holds the display name. The server
# takes the first free display number itself (-displayfd), so build trees running one after the
# other or side by side never share one. A watcher stops both when the ctest run that started
# them ends, however it ends; "stop" (the fixture's cleanup) stops them at once.
set -euo pipefail
action=$1
dir=$2
# Only bounds a hang: on a loaded machine the server and the window manager start slowly.
wait_s=120

# The command line of a running process; nothing once it has ended (a zombie has none).
command_of() { { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null || true; }

# Ends the process whose pid DIR/NAME.pid holds, if it still runs PROGRAM, and waits for it
# (the server removes its lock and socket as it goes). With "group", its whole process group.
stop_one() {
  local name=$1 program=$2 how=${3:-} pid
  [ -f "$dir/$name.pid" ] || return 0
  pid=$(cat "$dir/$name.pid")
  rm -f "$dir/$name.pid"
  command_of "$pid" | grep -q -- "$program" || return 0
  if [ "$how" = group ]; then kill -- "-$pid" 2>/dev/null || true; else kill "$pid" 2>/dev/null || true; fi
  local deadline=$((SECONDS + 10))
  while [ -n "$(command_of "$pid")" ] && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
  [ -z "$(command_of "$pid")" ] || kill -9 "$pid" 2>/dev/null || true
}

stop() {
  stop_one watch morvel-x11-watch group
  stop_one wm openbox
  stop_one xvfb Xvfb
  rm -f "$dir/display" "$dir/displayfd"
}

fail() {
  echo "xvfb.sh: $1" >&2
  for log in xvfb.log wm.log; do
    if [ -s "$dir/$log" ]; then sed "s/^/  $log: /" "$dir/$log" >&2; fi
  done
  stop
  exit 1
}

start_server() {
  mkfifo "$dir/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  # The server writes its display number once it accepts clients; end of file if it dies.
  local number=""
  exec 4<"$dir/displayfd"
  read -r -t "$wait_s" -u 4 number || true
  exec 4<&-
  rm -f "$dir/displayfd"
  [[ "$number" =~ ^[0-9]+$ ]] || fail "Xvfb did not start"
  display=":$number"
}

start_wm() {
  DISPLAY=$display openbox --sm-disable </dev/null >"$dir/wm.log" 2>&1 &
  echo $! >"$dir/wm.pid"
  # The window manager announces itself on the root window once it manages windows.
  local deadline=$((SECONDS + wait_s))
  until DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$(cat "$dir/wm.pid")" 2>/dev/null || fail "openbox ended"
    [ $SECONDS -lt $deadline ] || fail "openbox did not take the display $display"
    sleep 0.1
  done
}

# Stops both when the process that ran this script (ctest) ends, should the cleanup not run or
# the start be cut short.
start_watch() {
  setsid bash -c 'tail --pid="$1" -f /dev/null; exec "$2" stop "$3"' morvel-x11-watch \
    "$PPID" "$(realpath "$0")" "$dir" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watch.pid"
}

case "$action" in
  start)
    mkdir -p "$dir"
    stop
    start_watch
    start_server
    start_wm
    echo "$display" >"$dir/display"
    echo "X server $display with openbox"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: xvfb.sh start|stop DIR" >&2
    exit 2
    ;;
esac
