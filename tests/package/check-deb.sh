#!/usr/bin/env bash
# The .debs as a user gets them, in a clean Debian root, as root: each
# installed with apt-get (which brings what it depends on). pcs2wav: its
# doc folder, `pcs2wav --version`, a conversion of the demo archive, the way back with
# wav2pcs, and both manual pages through man in a UTF-8 locale, their
# Japanese as written. libpcs2wav0 and python3-pcs2wav: `import pcs2wav`
# converts the demo archive as pcs2wav does, with no numpy. libpcs2wav-dev:
# a C program built with `pkg-config --cflags --libs pcs2wav` runs, and
# libpcs2wav(3) renders.
#
#   check-deb.sh MAKE_DEMO_ARCHIVE PACKAGE.deb...
#
# MAKE_DEMO_ARCHIVE is the build's tools/make_demo_archive. Installs man-db,
# and the C compiler and pkg-config for the -dev package's check, when they
# are missing, as they are in a minimal root.
set -euo pipefail
make_demo=$(realpath "$1")
shift
debs=()
for deb in "$@"; do debs+=("$(realpath "$deb")"); done
fail() { echo "check-deb: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package file of NAME among those given.
deb_of() {
  local deb
  for deb in "${debs[@]}"; do
    [ "$(dpkg-deb -f "$deb" Package)" = "$1" ] && { echo "$deb"; return; }
  done
  fail "no $1 package among $*"
}
# apt-get install of packages and files, with the package lists as they
# are, else fresh ones.
apt_install() {
  { apt-get install -y -qq --no-install-recommends "$@" ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@"; }; } \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install $* failed"; }
}

deb=$(deb_of pcs2wav)
# Its doc folder holds what a user reads beside the manual pages: the
# README, the licence and the changelog.
docs=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -n 's|^\./usr/share/doc/pcs2wav/\(.\)|\1|p' | LC_ALL=C sort | tr '\n' ' ')
[ "$docs" = "README.md changelog.gz copyright " ] || fail "/usr/share/doc/pcs2wav/ holds: $docs"
apt_install "$deb"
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

command -v man >/dev/null 2>&1 || apt_install man-db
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

# The library and the module, without numpy (only recommended): the demo
# archive converted from Python gives pcs2wav's files, byte for byte.
apt_install "$(deb_of libpcs2wav0)" "$(deb_of python3-pcs2wav)"
python3 -c 'import numpy' 2>/dev/null && fail "numpy came with python3-pcs2wav"
(cd "$work" && python3 -c '
import pcs2wav
with pcs2wav.open("VOICE.PCS") as archive:
    result = archive.extract("py-out")
    first = next(archive.sounds())
    assert first.read().typecode == "h"
print(result.outcome, len(result.files))
') >"$work/py.log" 2>&1 || { cat "$work/py.log"; fail "import pcs2wav did not convert the demo archive"; }
[ "$(cat "$work/py.log")" = "completed $wavs" ] || fail "from Python: $(cat "$work/py.log")"
diff -r "$work/out" "$work/py-out" >/dev/null || fail "Python's files differ from pcs2wav's"
echo "check-deb: import pcs2wav converted the demo archive into pcs2wav's $wavs files, without numpy"

# The -dev package: a C program built as its page says, on the demo archive.
apt_install "$(deb_of libpcs2wav-dev)"
command -v cc >/dev/null 2>&1 && command -v pkg-config >/dev/null 2>&1 || apt_install gcc libc6-dev pkg-config
cp /usr/share/doc/libpcs2wav-dev/pcs2wav_example.c "$work/"
# shellcheck disable=SC2046
(cd "$work" && cc -o example pcs2wav_example.c $(pkg-config --cflags --libs pcs2wav)) ||
  fail "the example did not build with pkg-config --cflags --libs pcs2wav"
(cd "$work" && ./example VOICE.PCS c-out) >"$work/c.log" 2>&1 || { cat "$work/c.log"; fail "the example failed"; }
grep -q "^$wavs files written" "$work/c.log" || { cat "$work/c.log"; fail "the example did not convert"; }
cmp -s "$work/c-out/new.PCS" "$work/VOICE.PCS" || fail "the example's voice put back changed the archive"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -P cat libpcs2wav 2>"$work/man.err") ||
  { cat "$work/man.err"; fail "man libpcs2wav failed"; }
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man libpcs2wav warned"; }
grep -q "^LIBPCS2WAV(3)" <<<"$page" || fail "man libpcs2wav shows no LIBPCS2WAV(3) page"
echo "check-deb: a C program built with pkg-config against libpcs2wav-dev converts and puts a voice back"
