#!/usr/bin/env bash
# Starts a program and waits until it shows its window "Form1" on the X
# display; then runs CHECK with the window's id appended, if given, and ends
# the program. Other tests may show windows of that name on the same display
# at the same time, so only a window whose _NET_WM_PID is the started process
# counts.
# Usage: window_opens.sh PROGRAM [CHECK...]
set -euo pipefail
program=$1
shift
seconds=60

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

shown_window() {
  local id
  for id in $(xwininfo -root -tree | awk '$2 == "\"Form1\":" { print $1 }'); do
    xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $pid" || continue
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' || continue
    echo "$id"
    return 0
  done
  return 1
}

for ((tenth = 0; tenth < seconds * 10; tenth++)); do
  if window=$(shown_window); then
    echo "$program: window \"Form1\" is shown"
    [ $# -eq 0 ] || "$@" "$window"
    exit
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$program ended before it showed its window" >&2
    exit 1
  fi
  sleep 0.1
done
echo "$program showed no window \"Form1\" within $seconds s" >&2
exit 1
