#!/usr/bin/env bash
# Installs the build into an empty prefix, checks that each file is where the
# desktop looks for it, and starts the program from there, with the prefix's
# share/ first among the data folders as it is after a real install: its
# window must open and carry the installed icon.
# Usage: installed_window_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
icons=$(cd "$source/data" && find icons -type f -printf 'share/%p\n')
for file in bin/wendaro share/applications/org.wendaro.Wendaro.desktop share/metainfo/org.wendaro.Wendaro.metainfo.xml \
  $icons; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
export XDG_DATA_DIRS=$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
"$source/tests/desktop/window_opens.sh" "$prefix/bin/wendaro" "$source/tests/desktop/window_icon_test.py" "$source/data"
