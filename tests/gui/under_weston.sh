#!/usr/bin/env bash
# Starts a headless Weston of its own, which draws its output in memory and
# lets Weston's screenshot client read it back, and runs COMMAND as a Wayland
# client of it, with no X display to fall back to, and with a fresh home and
# runtime folder (the compositor's socket is there, where the browser's
# sandbox looks for it too); then ends the compositor. The compositor draws
# with pixman and the machine has no GPU: there WebKitGTK 2.50's DMA-BUF
# renderer leaves the page undrawn in most runs, so the browser is told to
# draw without it.
# Usage: under_weston.sh WESTON COMMAND...
set -euo pipefail
weston=$1
shift
runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=wendaro-test
# --debug exposes the screenshot protocol to clients.
XDG_RUNTIME_DIR=$runtime "$weston" --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
  --shell=desktop-shell.so --no-config --idle-time=0 --debug --socket="$socket" --log="$runtime/weston.log" &
compositor=$!
trap 'kill "$compositor" 2>/dev/null; wait "$compositor" 2>/dev/null || true; rm -rf "$runtime"' EXIT

for ((tenth = 0; tenth < 100; tenth++)); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$compositor" 2>/dev/null || { cat "$runtime/weston.log" >&2; exit 1; }
  sleep 0.1
done
[ -S "$runtime/$socket" ] || { echo "weston opened no socket within 10 s" >&2; cat "$runtime/weston.log" >&2; exit 1; }

mkdir "$runtime/home"
env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
  HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" GDK_BACKEND=wayland WAYLAND_DISPLAY="$socket" \
  WEBKIT_DISABLE_DMABUF_RENDERER=1 "$@"
