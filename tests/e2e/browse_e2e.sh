#!/usr/bin/env bash
# The browser (pcsbrowse) as a user drives it, in Xvfb, in English, under a
# fresh HOME and with a Wine prefix whose registry names the game's folder:
# the rows of browse_lib.sh (open by argument, dialog and drop; sort; search;
# extract the chosen rows and all, byte for byte as pcs2wav; stop an
# extraction; a file that is no archive and a cut one); then Alt+F4 ends it
# with exit code 0, and nothing was written in HOME.
#
# browse_e2e.sh PCSBROWSE PCS2WAV MAKE_DEMO_ARCHIVE MAKE_BROWSE_ARCHIVE DRAG_SOURCE SCREENSHOT ARTIFACT_DIR
set -euo pipefail
pcsbrowse=$(realpath "$1") pcs2wav=$2 make_demo=$3 make_browse=$4 drag_source=$5 screenshot=$6 artifacts=$7
work=$(mktemp -d)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/browse_lib.sh"
trap 'stop_processes; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$artifacts" "$work/in" "$work/expected" "$work/home"

"$make_demo" "$work/in/VOICE.PCS"
for kind in mixed cut large; do "$make_browse" "$kind" "$work/in/$kind.pcs"; done
printf 'RIFF\0\0\0\0WAVEfmt ' >"$work/in/bad.pcs"
"$pcs2wav" -q -o "$work/expected/demo" "$work/in/VOICE.PCS"
"$pcs2wav" -q -o "$work/expected/mixed" "$work/in/mixed.pcs" 2>/dev/null || true  # its broken entries fail
"$pcs2wav" -q -c -e '#0' "$work/in/large.pcs" >"$work/expected/big.wav"

export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME
prefix="$work/prefix"
game="$prefix/drive_c/Games/ゆめみどり"
mkdir -p "$prefix/dosdevices" "$game"
ln -s ../drive_c "$prefix/dosdevices/c:"
cp "$work/in/VOICE.PCS" "$game/VOICE.PCS"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n\n[Software\\\\Marumado\\\\Yumemidori] 1797731406\n#time=1d9a1b2c3d4e5f6\n"InstallPath"="C:\\\\Games\\\\\\x3086\\x3081\\x307f\\x3069\\x308a"\n' >"$prefix/user.reg"
export WINEPREFIX="$prefix" LANG=C.UTF-8 LC_ALL=C.UTF-8

native() { echo "$1"; }
start_browser() {
  # On one processor, so that an extraction lasts long enough to be stopped.
  (cd "$work" && exec taskset -c 0 "$pcsbrowse" "$@") >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
}
type_path_in_dialog() {  # TITLE PATH
  xdotool key ctrl+l
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 30 "$2"
  sleep 0.5
  xdotool key Return
  wait_window_gone "^$1$" || fail "the dialog did not close on $2"
}

start_display
run_browser_rows
close_window "$main" "$app"
# GTK's file dialog makes the folders of its settings, empty.
left=$(find "$HOME" -type f ! -path "$HOME/.cache/openbox/*")  # openbox keeps its log there
[ -z "$left" ] || fail "the program wrote into HOME: $left"
echo "browse_e2e: no file was written into HOME; screenshots in $artifacts"
