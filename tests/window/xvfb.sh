#!/usr/bin/env bash
# xvfb.sh start|stop DIR: a throw-away X server with a window manager, so that windows get
# real frames. DIR/display holds the display name once both answer.
set -euo pipefail
action=$1
dir=$2
stop() {
  for name in wm xvfb; do
    [ -f "$dir/$name.pid" ] && kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
    rm -f "$dir/$name.pid"
  done
  rm -f "$dir/display"
}
case "$action" in
  start)
    stop
    mkdir -p "$dir"
    number=$((100 + RANDOM % 800))
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    echo $! > "$dir/xvfb.pid"
    for _ in $(seq 100); do xdpyinfo -display ":$number" >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY=":$number" openbox >"$dir/wm.log" 2>&1 &
    echo $! > "$dir/wm.pid"
    # The window manager announces itself on the root window once it runs.
    for _ in $(seq 100); do
      DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    echo ":$number" > "$dir/display"
    ;;
  stop)
    stop
    ;;
esac
