#!/usr/bin/env bash
# Packs the build as a .deb, installs it with apt as a user would (apt pulls
# in the libraries it depends on), starts /usr/bin/wendaro under Xvfb where
# only loopback exists until its window shows, and removes the package again
# unless it was installed before.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
cd "$1"

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"
}

rm -f wendaro_*.deb
quiet() { "$@" >deb_test.log 2>&1 || { cat deb_test.log >&2; exit 1; }; }
quiet cpack -G DEB
deb=(wendaro_*.deb)
version=$(dpkg-deb -f "${deb[0]}" Version)
expected=wendaro_${version}_$(dpkg --print-architecture).deb
[ "${deb[*]}" = "$expected" ] || { echo "packed ${deb[*]}, expected $expected" >&2; exit 1; }
dpkg-deb -f "$expected" Depends | grep -q 'libgtkmm-4\.0' \
  || { echo "$expected does not depend on the libraries the program links" >&2; exit 1; }

if ! dpkg-query -W -f='${Status}' wendaro 2>/dev/null | grep -q 'install ok installed'; then
  trap 'apt_get remove wendaro >/dev/null' EXIT
fi
quiet apt_get install "./$expected"
installed=$(dpkg-query -W -f='${Version}' wendaro)
[ "$installed" = "$version" ] || { echo "installed wendaro $installed, packed $version" >&2; exit 1; }

"$here/../../scripts/loopback-only" xvfb-run -a -s "-screen 0 1280x1024x24" "$here/window_opens.sh" /usr/bin/wendaro "$here/window_icon_test.py" "$here/../../data"
