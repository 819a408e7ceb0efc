#!/usr/bin/env bash
# The window as a user drives it: start Project1 in Xvfb with a Wine prefix
# whose registry names the game's folder; click "変換", pick the archive by
# its bare name in the dialog (which must have opened in that folder),
# confirm the closing box; then once more, typing a full path; close the
# window; after each run compare every WAV file in the executable's folder
# with what pcs2wav makes of the same archive.
#
# window_e2e.sh PROJECT1 PCS2WAV MAKE_DEMO_ARCHIVE SCREENSHOT ARTIFACT_DIR
set -euo pipefail
project1=$1 pcs2wav=$2 make_demo=$3 screenshot=$4 artifacts=$5

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "window_e2e: $*" >&2; "$screenshot" "$artifacts/failure.png" 2>/dev/null || true; exit 1; }

# Wait up to 20 s for a window whose title matches; prints its id.
wait_window() {
  for _ in $(seq 200); do
    if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

mkdir -p "$artifacts" "$work/bin" "$work/in" "$work/expected"
cp "$project1" "$work/bin/Project1"
"$make_demo" "$work/in/VOICE.PCS"
"$pcs2wav" -q -o "$work/expected" "$work/in/VOICE.PCS"

# A Wine prefix with the game in C:\Games\ゆめみどり.
prefix="$work/prefix"
game="$prefix/drive_c/Games/ゆめみどり"
mkdir -p "$prefix/dosdevices" "$game"
ln -s ../drive_c "$prefix/dosdevices/c:"
cp "$work/in/VOICE.PCS" "$game/VOICE.PCS"
cat >"$prefix/user.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win32

[Software\\Marumado\\Yumemidori] 1797731406
#time=1d9a1b2c3d4e5f6
"InstallPath"="C:\\Games\\\x3086\x3081\x307f\x3069\x308a"
REG
export WINEPREFIX="$prefix"

# Every WAV file in the executable's folder matches, and there is no other.
check_outputs() {
  local count=0
  for f in "$work/expected"/*.wav; do
    cmp "$f" "$work/bin/$(basename "$f")" || fail "$(basename "$f") differs"
    count=$((count + 1))
  done
  [ "$(ls "$work/bin" | grep -c '\.wav$')" -eq "$count" ] || fail "unexpected files: $(ls "$work/bin")"
  [ "$count" -gt 0 ] || fail "no WAV file was written"
  echo "window_e2e: $1: $count files byte-exact"
  rm -f "$work/bin"/*.wav
}

# One run: click "変換", type into the dialog, confirm the closing box.
convert() {
  local typed=$1 shot=$2
  xdotool mousemove --window "$main" 99 131 click 1
  dialog=$(wait_window "^開く$") || fail "the open dialog did not appear"
  sleep 0.5
  [ -n "$shot" ] && "$screenshot" "$artifacts/$shot"
  xdotool mousemove --window "$dialog" 300 200
  xdotool type --delay 30 "$typed"
  sleep 0.5
  xdotool key Return
  box=$(wait_window "^Project1$") || fail "the closing box did not appear"
  sleep 0.3
  [ "$shot" = dialog.png ] && "$screenshot" "$artifacts/running.png"
  xdotool mousemove --window "$box" 40 20
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^Project1$" >/dev/null 2>&1 || break
    sleep 0.1
  done
}

exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log")
read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
pids+=($(pgrep -n Xvfb))
export DISPLAY=":$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

"$work/bin/Project1" >"$work/project1.log" 2>&1 &
app=$!
pids+=($app)

main=$(wait_window "音声変換プログラム") || fail "the window did not appear"
sleep 0.5
"$screenshot" "$artifacts/idle.png"

# "変換" is at its place in the layout: left 64, top 115, 71 × 33. The
# dialog starts in the installation folder, so the bare name is enough.
convert "VOICE.PCS" dialog.png
check_outputs "the archive in the installation folder"
convert "$work/in/VOICE.PCS" ""
check_outputs "the archive typed as a full path"

# Close the window as a user would, with its close box shortcut.
xdotool mousemove --window "$main" 180 40 click 1
xdotool key alt+F4
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the window did not close"
wait "$app" || fail "Project1 ended with exit code $?"

echo "window_e2e: screenshots in $artifacts"
