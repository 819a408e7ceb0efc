#!/usr/bin/env bash
# The .deb as a user gets it, in a clean Debian root, as root: installed with
# apt-get (which brings what it depends on), then `pcs2wav --version`, a
# conversion of the demo archive, the way back with wav2pcs, and both manual
# pages through man in a UTF-8 locale, their Japanese as written.
#
#   check-deb.sh PACKAGE.deb MAKE_DEMO_ARCHIVE
#
# MAKE_DEMO_ARCHIVE is the build's tools/make_demo_archive. Installs man-db
# when man is missing, as it is in a minimal root.
set -euo pipefail
deb=$(realpath "$1") make_demo=$(realpath "$2")
fail() { echo "check-deb: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$(dirname "$deb")" && apt-get install -y -qq --no-install-recommends "./$(basename "$deb")") >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install $deb failed"; }
for command in pcs2wav wav2pcs; do
  [ "$(command -v "$command")" = "/usr/bin/$command" ] || fail "$command is not /usr/bin/$command"
  version=$("$command" --version)
  [ "$version" = "$command $(dpkg-query -W -f='${Version}' pcs2wav)" ] || fail "--version: $version"
  echo "check-deb: installed $version"
done

"$make_demo" "$work/VOICE.PCS"
(cd "$work" && pcs2wav -o out VOICE.PCS) || fail "the demo archive did not convert"
sounds=$(pcs2wav --list "$work/VOICE.PCS" | awk -F'\t' 'NR > 1 && $4 == "sound"' | wc -l)
wavs=$(find "$work/out" -name '*.wav' | wc -l)
[ "$sounds" -gt 0 ] && [ "$wavs" -eq "$sounds" ] || fail "$wavs WAV files for $sounds sounds"
for wav in "$work"/out/*.wav; do
  [ "$(head -c 4 "$wav")" = RIFF ] || fail "$wav is no RIFF file"
done
echo "check-deb: the demo archive gave its $wavs WAV files"

# The way back: every voice put back as it came out gives the same archive,
# since the encoder finds the codes that decode to exactly those samples.
(cd "$work" && wav2pcs -q -o AGAIN.PCS VOICE.PCS out) || fail "wav2pcs failed"
cmp -s "$work/AGAIN.PCS" "$work/VOICE.PCS" ||
  fail "wav2pcs did not give back the archive from its own voices"
echo "check-deb: wav2pcs put the $wavs voices back, byte for byte"

if ! command -v man >/dev/null 2>&1; then
  # With the package lists as they are, else fresh ones.
  { apt-get install -y -qq --no-install-recommends man-db ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends man-db; }; } \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "man-db did not install"; }
fi
# What each page must show as written, in a UTF-8 locale: its Japanese.
declare -A japanese=([pcs2wav]="" [wav2pcs]="voices/ひかり.wav")
for command in pcs2wav wav2pcs; do
  [ -f "/usr/share/man/man1/$command.1.gz" ] ||
    fail "no /usr/share/man/man1/$command.1.gz (does /etc/dpkg/dpkg.cfg.d exclude manual pages?)"
  page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat "$command" 2>"$work/man.err") ||
    { cat "$work/man.err"; fail "man $command failed"; }
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man $command warned"; }
  if [ -n "${japanese[$command]}" ]; then
    grep -qF -- "${japanese[$command]}" <<<"$page" ||
      fail "man $command does not show ${japanese[$command]}: $(grep -F voices/ <<<"$page")"
  fi
  title=$(tr '[:lower:]' '[:upper:]' <<<"$command")
  grep -q "^$title(1)" <<<"$page" || fail "man $command shows no $title(1) page"
  # Every option that --help names shows in the rendered page.
  for option in $("$command" --help | grep -oE -- '(^|[ ,])--[a-z][a-z-]*' | sed 's/^[ ,]*//'); do
    grep -q -- "$option" <<<"$page" || fail "man $command does not show $option"
  done
  echo "check-deb: man $command renders the page with every option of --help${japanese[$command]:+ and ${japanese[$command]}}"
done
