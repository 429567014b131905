#!/usr/bin/env bash
# Runs the command given on an X display of its own, under a compositing
# window manager (xfwm4) on a session bus of its own, with GTK drawing the
# windows' title bars itself, as it always does on Wayland.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" --inside "$@"
fi
shift
xfwm4 --compositor=on --sm-client-disable &
window_manager=$!
trap 'kill "$window_manager" 2>/dev/null || true' EXIT
for ((tenth = 0; tenth < 100; tenth++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
status=0
GTK_CSD=1 "$@" || status=$?
exit "$status"
