#!/usr/bin/env bash
# The browser's .deb as a user gets it, in a clean Debian root, as root:
# installed with apt-get (which brings GTK, libpulse and what else it
# depends on), then the program, its menu entry, its icon and its MIME type
# where the desktop looks for them, and its answer to --version; and the
# guide in its doc folder.
#
#   check-browser-deb.sh PCSBROWSE.deb
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "check-browser-deb: $*" >&2; exit 1; }
# Its doc folder: the guide with its screenshots, the licence, the changelog.
docs=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -n 's|^\./usr/share/doc/pcsbrowse/\(.\)|\1|p' | LC_ALL=C sort | tr '\n' ' ')
[ "$docs" = "browser-en.png browser-ja.png browser.md changelog.gz copyright " ] ||
  fail "/usr/share/doc/pcsbrowse/ holds: $docs"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd "$(dirname "$deb")" && apt-get install -y -qq --no-install-recommends "./$(basename "$deb")") >"$log" 2>&1 ||
  { cat "$log"; fail "apt-get install $deb failed"; }
[ "$(command -v pcsbrowse)" = /usr/bin/pcsbrowse ] || fail "pcsbrowse is not /usr/bin/pcsbrowse"
version=$(pcsbrowse --version)
[ "$version" = "pcsbrowse $(dpkg-query -W -f='${Version}' pcsbrowse)" ] || fail "--version: $version"
id=invalid.pcs2wav.pcsbrowse
for f in "/usr/share/applications/$id.desktop" "/usr/share/icons/hicolor/48x48/apps/$id.png" \
    "/usr/share/metainfo/$id.metainfo.xml" "/usr/share/mime/packages/$id.xml" \
    /usr/share/locale/ja/LC_MESSAGES/pcsbrowse.mo /usr/share/man/man1/pcsbrowse.1.gz; do
  [ -f "$f" ] || fail "no $f"
done
# The MIME database is remade by shared-mime-info's trigger, where it is
# installed.
if [ -f /usr/share/mime/globs2 ]; then
  grep -q 'application/x-pcs-voice-archive:\*\.pcs' /usr/share/mime/globs2 ||
    fail "the MIME database knows no *.pcs"
fi
echo "check-browser-deb: installed $version with its menu entry, icons and MIME type"
