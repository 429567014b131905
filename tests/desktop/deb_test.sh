#!/usr/bin/env bash
# Packs the build as a .deb, checks it with lintian as a distribution would,
# installs it with apt as a user would (apt pulls in the libraries it depends
# on), starts /usr/bin/wendaro under Xvfb where only loopback exists until its
# window shows, and removes the package again unless it was installed before.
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

# Every tag fails, errors, warnings and pedantic ones alike, but for these
# informational ones, kept for their reasons:
# - hardening-no-fortify-functions: the program is built with
#   _FORTIFY_SOURCE=2, but it calls no C string or memory function on a
#   buffer whose size the compiler knows, so no checked (_chk) function is
#   linked; the memset, memmove and strlen it links come from the standard
#   library's templates, on sizes known only at run time. Lintian counts
#   that as unfortified and names the tag prone to false positives.
kept_tags=(hardening-no-fortify-functions)
report=$(lintian --pedantic --display-info --fail-on none "$expected")
echo "lintian --pedantic --display-info $expected:"
echo "${report:-(no tags)}"
kept_pattern=": ($(IFS='|'; echo "${kept_tags[*]}"))( |$)"
flagged=$(grep -E '^[EWIPX]: ' <<<"$report" | grep -vE "$kept_pattern" || true)
[ -z "$flagged" ] || { echo "lintian flags $expected:"$'\n'"$flagged" >&2; exit 1; }

if ! dpkg-query -W -f='${Status}' wendaro 2>/dev/null | grep -q 'install ok installed'; then
  trap 'apt_get remove wendaro >/dev/null' EXIT
fi
quiet apt_get install "./$expected"
installed=$(dpkg-query -W -f='${Version}' wendaro)
[ "$installed" = "$version" ] || { echo "installed wendaro $installed, packed $version" >&2; exit 1; }

"$here/../../scripts/loopback-only" xvfb-run -a -s "-screen 0 1280x1024x24" "$here/window_opens.sh" /usr/bin/wendaro "$here/window_icon_test.py" "$here/../../data"
