#!/usr/bin/env bash
# The browser's install component into a fresh prefix: exactly its files;
# the .desktop file and the AppStream metainfo as their validators judge
# them (no error); the MIME type as the desktop finds it, by a name ending
# ".pcs" in any case and by "PCCS" at the start of a file of any name; the
# catalogue, the manual page and the guide.
#
#   check-browser-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-browser-install: $*" >&2; exit 1; }
cmake --install "$build" --component browser --prefix "$prefix" >/dev/null
id=invalid.pcs2wav.pcsbrowse
expected=(bin/pcsbrowse share/locale/ja/LC_MESSAGES/pcsbrowse.mo
          "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
          "share/mime/packages/$id.xml" share/man/man1/pcsbrowse.1.gz
          share/doc/pcsbrowse/copyright share/doc/pcsbrowse/changelog.gz
          share/doc/pcsbrowse/browser.md share/doc/pcsbrowse/browser-ja.png
          share/doc/pcsbrowse/browser-en.png)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed:
$actual
expected:
$wanted"
for size in 16 32 256; do
  file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" | grep "PNG image data, $size x $size" >/dev/null ||
    fail "the ${size}x$size icon is $(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png")"
done
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate found an error"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$prefix/appstream.log" 2>&1 ||
  { cat "$prefix/appstream.log"; fail "appstreamcli found an error"; }
grep -q "Exec=pcsbrowse %f" "$prefix/share/applications/$id.desktop" || fail "no Exec line for a file"

# The MIME type, through the shared database made of the installed file.
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share"
update-mime-database "$prefix/share/mime" >/dev/null
printf 'PCCS\0\0\0\0\0\0\0\0\0\0\0\0' >"$prefix/magic-only.bin"
for name in a.PCS b.pcs c.Pcs; do printf 'nothing' >"$prefix/$name"; done
for file in a.PCS b.pcs c.Pcs magic-only.bin; do
  type=$(gio info -a standard::content-type "$prefix/$file" | sed -n 's/.*standard::content-type: //p')
  [ "$type" = application/x-pcs-voice-archive ] || fail "$file is $type"
done
grep -q 'application/x-pcs-voice-archive' "$prefix/share/applications/$id.desktop" ||
  fail "the .desktop file does not name the MIME type"

"$prefix/bin/pcsbrowse" --version | grep '^pcsbrowse ' >/dev/null || fail "pcsbrowse --version"
msgunfmt "$prefix/share/locale/ja/LC_MESSAGES/pcsbrowse.mo" | grep '音声アーカイブブラウザ' >/dev/null ||
  fail "the catalogue has no Japanese title"
gzip -dc "$prefix/share/man/man1/pcsbrowse.1.gz" | grep 'PCSBROWSE_ECHO' >/dev/null ||
  fail "the manual page lacks its environment"
echo "check-browser-install: $(echo "$actual" | wc -l) files; the .desktop, metainfo and MIME type hold"
