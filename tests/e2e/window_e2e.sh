#!/usr/bin/env bash
# The window as a user drives it, in Xvfb on a 1280 × 800 screen, under a
# fresh HOME, a D-Bus session of its own and with a Wine prefix for the
# registry:
# - from the keyboard: Space on "変換" opens the dialog, Escape closes it,
#   and Space, Return and keypad Enter open it again;
# - with no installation folder in the registry the dialog starts in the
#   current folder: an archive there is chosen by its bare name;
# - after a whole run the prompt is drawn as before it;
# - after a whole run and Enter on the closing box, Space or Return opens the
#   dialog again; with a folder in the registry (REG_SZ, then REG_EXPAND_SZ
#   naming %SystemDrive%) it starts there;
# - an archive typed as a full path;
# - a file or a folder that does not exist, typed after Ctrl+L, is refused
#   and the dialog stays open; a folder's name opens the folder, also where
#   GTK's completion would add a sub-folder and the one archive in it;
# - the notice of an entry named by 255 bytes of 0xFF fits the screen, and
#   closing it with Alt+F4 stops the run; in an archive cut short, Escape on
#   the first of its notices stops the run;
# - Alt+F4 closes the window with exit code 0;
# - with GDK_SCALE=2 (640 × 400 logical pixels) the open dialog fits the
#   screen, and without a session bus the program says nothing on stderr;
# - nothing at all was written to the fresh HOME: no settings of GTK's file
#   chooser, no recently used files, no folders.
# After each run every WAV file in the executable's folder must match what
# pcs2wav makes of the same archive.
#
# window_e2e.sh PROJECT1 PCS2WAV MAKE_DEMO_ARCHIVE SCREENSHOT ARTIFACT_DIR
#               MAKE_WINDOW_ARCHIVES
set -euo pipefail
# A session bus of its own, as a desktop has one: GTK's settings go to dconf
# through it unless the program keeps them.
if [ -z "${WINDOW_E2E_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "$0: dbus-run-session is missing: run scripts/setup" >&2; exit 1; }
  WINDOW_E2E_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
project1=$1 pcs2wav=$2 make_demo=$3 screenshot=$4 artifacts=$5 make_broken=$6
work=$(mktemp -d)
source "$(dirname "$0")/lib.sh"
trap 'stop_processes; rm -rf "$work"' EXIT

mkdir -p "$artifacts" "$work/bin" "$work/in" "$work/expected" "$work/here" "$work/home"
cp "$project1" "$work/bin/Project1"
"$make_demo" "$work/in/VOICE.PCS"
"$pcs2wav" -q -o "$work/expected" "$work/in/VOICE.PCS"
# The archive in the current folder has a name of its own, so that a dialog
# that starts anywhere else cannot find it by that name.
cp "$work/in/VOICE.PCS" "$work/here/HERE.PCS"
mkdir "$work/two"
cp "$work/in/VOICE.PCS" "$work/two/A.PCS"
cp "$work/in/VOICE.PCS" "$work/two/B.PCS"
# A folder whose one sub-folder holds one archive: GTK's completion of the
# folder's name runs on to the archive.
mkdir -p "$work/one/sub"
cp "$work/in/VOICE.PCS" "$work/one/sub/ONLY.PCS"
"$make_broken" "$work/in"
"$pcs2wav" -q -o "$work/expected-cut" "$work/in/CUT.PCS" 2>/dev/null || true

# A user of their own: nothing of the machine's user is read or written.
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME GSETTINGS_BACKEND

# A Wine prefix with the game in C:\Games\ゆめみどり; its registry names
# the folder as each row asks.
prefix="$work/prefix"
game="$prefix/drive_c/Games/ゆめみどり"
mkdir -p "$prefix/dosdevices" "$game"
ln -s ../drive_c "$prefix/dosdevices/c:"
cp "$work/in/VOICE.PCS" "$work/in/LONGNAME.PCS" "$work/in/CUT.PCS" "$game/"
install_path() {  # VALUE (a hive's value text), or nothing for no value
  {
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n'
    if [ $# -gt 0 ]; then
      printf '\n[Software\\\\Marumado\\\\Yumemidori] 1797731406\n#time=1d9a1b2c3d4e5f6\n"InstallPath"=%s\n' "$1"
    fi
  } >"$prefix/user.reg"
}
install_path
export WINEPREFIX="$prefix"

start_display
(cd "$work/here" && exec "$work/bin/Project1") >"$work/project1.log" 2>&1 &
app=$!
pids+=($app)
main=$(wait_window "音声変換プログラム") || fail "the window did not appear"
sleep 0.5
"$screenshot" "$artifacts/idle.png"
prompt_shot "$main" before

check_keys_open_dialog "$main"

convert_once "$main" "HERE.PCS" linux
check_outputs "$work/expected" "$work/bin" "no registry value: the archive in the current folder"
check_prompt_as_before "$main"

install_path '"C:\\Games\\\x3086\x3081\x307f\x3069\x308a"'
open_dialog_by_key "$main" "after a run and Enter on the closing box"
echo "window_e2e: keyboard: Space opens the dialog again after a run"
choose_in_dialog "VOICE.PCS"
check_outputs "$work/expected" "$work/bin" "REG_SZ: the archive in the installation folder"
open_and_cancel "$main" "after a run and Enter on the closing box" Return
echo "window_e2e: keyboard: Return opens the dialog again after a run"

install_path 'str(2):"%SystemDrive%\\Games\\\x3086\x3081\x307f\x3069\x308a"'
convert_once "$main" "VOICE.PCS"
check_outputs "$work/expected" "$work/bin" "REG_EXPAND_SZ: the archive in the installation folder"

convert_once "$main" "$work/in/VOICE.PCS"
check_outputs "$work/expected" "$work/bin" "the archive typed as a full path"

# Refused with a box over the dialog (both have the dialog's title); the run
# never starts, so no box of the program's own appears.
refused() {  # TYPED WHAT
  xdotool key ctrl+l
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name "^開く$" 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
  done
  sleep 0.5
  xdotool search --onlyvisible --name "^Project1$" >/dev/null 2>&1 &&
    fail "$2 was accepted: $(cat "$work/project1.log")"
  [ "$(xdotool search --onlyvisible --name "^開く$" | wc -l)" -ge 2 ] || fail "$2: no box says why"
  "$screenshot" "$artifacts/refused-$3.png"
  xdotool key Return
  for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name "^開く$" 2>/dev/null | wc -l)" -eq 1 ] && break
    sleep 0.1
  done
  [ "$(xdotool search --onlyvisible --name "^開く$" | wc -l)" -eq 1 ] || fail "$2: the dialog closed"
  echo "window_e2e: $2 is refused and the dialog stays open"
}
xdotool mousemove --window "$main" 99 131 click 1
wait_window "^開く$" >/dev/null || fail "the open dialog did not appear"
sleep 0.7
refused "$work/in/missing.PCS" "a file that does not exist" file
refused "$work/nowhere/VOICE.PCS" "a folder that does not exist" folder
[ -z "$(ls "$work/bin" | grep '\.wav$')" ] || fail "a refused name wrote $(ls "$work/bin")"
# A folder's name opens the folder, even where GTK's completion has added a
# sub-folder to it and then the one archive in that: what the completion
# added is not taken.
xdotool key ctrl+l
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 "$work/one/"
sleep 1.5
"$screenshot" "$artifacts/completion.png"
xdotool key Return
sleep 1
xdotool search --onlyvisible --name "^Project1$" >/dev/null 2>&1 &&
  fail "a folder's name started the conversion of the archive that GTK's completion added"
[ -z "$(ls "$work/bin" | grep '\.wav$')" ] || fail "a folder's name was taken for the archive in its sub-folder"
[ "$(xdotool search --onlyvisible --name "^開く$" | wc -l)" -eq 1 ] || fail "a folder's name closed the dialog"
echo "window_e2e: a folder's name opens the folder, whatever GTK's completion added"
# A folder's name opens the folder, whose first file the list then selects;
# a second Enter opens that file. The folder holds two archives, or the name
# box would complete its name to the one file in it; the wait lets that
# completion settle.
xdotool key ctrl+l
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 30 "$work/two/"
sleep 1.5
xdotool key Return
sleep 1
[ -z "$(ls "$work/bin" | grep '\.wav$')" ] || fail "a folder's name was taken for the file in it"
[ "$(xdotool search --onlyvisible --name "^開く$" | wc -l)" -eq 1 ] || fail "a folder's name closed the dialog"
xdotool key Return
box=$(wait_window "^Project1$") || fail "the closing box did not appear"
xdotool mousemove --window "$box" 40 20
xdotool key Return
wait_window_gone "^Project1$" || fail "the closing box did not close"
check_outputs "$work/expected" "$work/bin" "a folder opened by its name, then its first archive"

broken_archive_runs "$main" "$work/bin" "$work/expected-cut"

close_window "$main" "$app"

# Twice the scale on the same screen, and no session bus: the dialog fits the
# screen's 640 × 400 logical pixels, and the settings GTK's file chooser
# saves as it closes raise no warning.
(cd "$work/here" && exec env -u DBUS_SESSION_BUS_ADDRESS GDK_SCALE=2 "$work/bin/Project1") \
  >"$work/scaled.log" 2>&1 &
app=$!
pids+=($app)
main=$(wait_window "音声変換プログラム") || fail "the window did not appear at GDK_SCALE=2"
sleep 0.5
open_dialog_by_key "$main" "at GDK_SCALE=2" Return
sleep 0.7
"$screenshot" "$artifacts/scaled-dialog.png"
check_on_screen "$(wait_window "^開く$")" "the open dialog at GDK_SCALE=2"
xdotool key Escape
wait_window_gone "^開く$" || fail "Escape did not close the dialog"
close_window "$main" "$app"
[ ! -s "$work/scaled.log" ] || fail "without a session bus the program wrote on stderr: $(head -5 "$work/scaled.log")"
echo "window_e2e: without a session bus the program says nothing on stderr"

left=$(cd "$HOME" && find . -mindepth 1 | head -20 | tr "\n" " ")
[ -z "$left" ] || fail "the program wrote into HOME: $left"
echo "window_e2e: nothing was written into HOME"
echo "window_e2e: screenshots in $artifacts"
