#!/usr/bin/env bash
# The browser's sound, checked for real: a PulseAudio server of the test's
# own with a null sink at the entries' rate, whose monitor is recorded while
# the window plays. Each row's recording must hold the decoded samples (the
# WAV file's, from pcs2wav) exactly:
# - Enter plays the selected entry to its end;
# - moving the selection while it plays plays the new entry;
# - Escape stops: the recording holds the entry's start, not its end;
# - Ctrl+Right moves 5 seconds on: from 10 s on the entry is heard exactly,
#   what lay between never;
# - with no sound server, the status line says so and the window goes on.
#
# browse_sound.sh PCSBROWSE PCS2WAV MAKE_DEMO_ARCHIVE MAKE_BROWSE_ARCHIVE SCREENSHOT ARTIFACT_DIR
set -euo pipefail
pcsbrowse=$(realpath "$1") pcs2wav=$2 make_demo=$3 make_browse=$4 screenshot=$5 artifacts=$6
work=$(mktemp -d)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse_lib.sh"
trap 'stop_processes; rm -rf "$work"' EXIT
mkdir -p "$artifacts" "$work/in" "$work/expected" "$work/home"
"$make_demo" "$work/in/VOICE.PCS"
"$pcs2wav" -q -o "$work/expected" "$work/in/VOICE.PCS"
"$make_browse" large "$work/in/large.pcs"
"$pcs2wav" -q -c -e '#0' "$work/in/large.pcs" >"$work/expected/big.wav"
export HOME="$work/home" LANG=C.UTF-8 LC_ALL=C.UTF-8 PCSBROWSE_ECHO=1 WINEPREFIX="$work/prefix"

# How the samples of WAV (its data after the 44-byte header, FROM to TO
# seconds) lie in the recording: "exact" when they are there as they are.
holds() {  # RECORDING WAV [FROM TO]
  python3 - "$@" <<'PY'
import sys
rec = open(sys.argv[1], 'rb').read()
data = open(sys.argv[2], 'rb').read()[44:]
a = int(float(sys.argv[3]) * 22050) * 2 if len(sys.argv) > 3 else 0
b = int(float(sys.argv[4]) * 22050) * 2 if len(sys.argv) > 4 else len(data)
print('exact' if rec.find(data[a:b]) >= 0 else 'missing')
PY
}

wait_status() {  # TEXT WHAT
  for _ in $(seq 200); do
    tail -n +"$((mark + 1))" "$work/app.log" | grep -F -- "status: $1" >/dev/null && return 0
    sleep 0.05
  done
  fail "$2: no status \"$1\": $(tail -n 5 "$work/app.log")"
}

# open_browser ARCHIVE ENTRIES WHAT [ENV=VALUE...]: the browser started on
# ARCHIVE (with the settings given), its window active once its status line
# says it holds ENTRIES; sets app and main.
open_browser() {
  local archive=$1 entries=$2 what=$3
  shift 3
  (cd "$work" && exec env "$@" "$pcsbrowse" "$archive") >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  main=$(wait_window "Voice archive browser") || fail "$what: the window did not appear"
  mark=0
  wait_status "$entries" "$what"
  wait_active "$main" || fail "$what: the window is not active"
}

start_display
start_pulse 22050 1
open_browser "$work/in/VOICE.PCS" "4 entries" "open"

# Enter on the first row: a001, to its end.
record "$work/a001.raw" 22050 1
mark=$(wc -l <"$work/app.log")
xdotool key Return
wait_status "Playing a001" "Enter"
wait_status "Played to the end." "a001 to its end"
stop_recording
[ "$(holds "$work/a001.raw" "$work/expected/a001.wav")" = exact ] ||
  fail "the recording does not hold a001's samples exactly"
echo "browse_sound: Enter played a001: its samples are in the recording exactly"

# Moving down while it plays: 声_02 instead, to its end.
record "$work/move.raw" 22050 1
mark=$(wc -l <"$work/app.log")
xdotool key Return
wait_status "Playing a001" "Enter again"
sleep 0.3
xdotool key Down
wait_status "Playing 声_02" "moving the selection while playing"
wait_status "Played to the end." "声_02 to its end"
stop_recording
[ "$(holds "$work/move.raw" "$work/expected/声_02.wav")" = exact ] ||
  fail "moving the selection: the recording does not hold 声_02's samples exactly"
echo "browse_sound: moving the selection while playing played 声_02, exactly"

# Escape half a second into ひかり (2 s): its start is there, its end never.
xdotool key Down Down
record "$work/stop.raw" 22050 1
mark=$(wc -l <"$work/app.log")
xdotool key space
wait_status "Playing ひかり.snd" "Space"
sleep 0.6
xdotool key Escape
wait_status "Stopped." "Escape"
# Recorded on past where ひかり would have ended: nothing after the stop.
sleep 1.8
stop_recording
[ "$(holds "$work/stop.raw" "$work/expected/ひかり.wav" 0 0.3)" = exact ] ||
  fail "Escape: the recording does not hold ひかり's first 0.3 s exactly"
[ "$(holds "$work/stop.raw" "$work/expected/ひかり.wav" 1.0 1.1)" = missing ] &&
  [ "$(holds "$work/stop.raw" "$work/expected/ひかり.wav" 1.9 2)" = missing ] ||
  fail "Escape: ひかり played on"
echo "browse_sound: Escape stopped ひかり: its start was heard, its end never"
"$screenshot" "$artifacts/sound.png"
close_window "$main" "$app"

# Seeking: 95 s of sound, moved on twice by 5 s just after it starts.
open_browser "$work/in/large.pcs" "100 entries" "open the long entries"
record "$work/seek.raw" 22050 1
mark=$(wc -l <"$work/app.log")
xdotool key Return
wait_status "Playing big000" "play a long entry"
xdotool key ctrl+Right ctrl+Right
sleep 1
xdotool key Escape
wait_status "Stopped." "stop the long entry"
stop_recording
[ "$(holds "$work/seek.raw" "$work/expected/big.wav" 10.1 10.6)" = exact ] ||
  fail "seeking: the recording does not hold 10.1 to 10.6 s exactly"
[ "$(holds "$work/seek.raw" "$work/expected/big.wav" 4 4.5)" = missing ] ||
  fail "seeking: what lay between was played"
close_window "$main" "$app"
echo "browse_sound: Ctrl+Right twice moved on 10 s: heard from there exactly, nothing between"

# No sound server: said in the status line; the search goes on.
open_browser "$work/in/VOICE.PCS" "4 entries" "open without a server" \
  PULSE_SERVER="unix:$work/nowhere"
xdotool key Return
wait_status "No sound can be played: " "no sound server"
xdotool key ctrl+f
xdotool type --delay 60 "a0"
wait_status "1 of 4 entries" "searching without a sound server"
"$screenshot" "$artifacts/no-server.png"
close_window "$main" "$app"
echo "browse_sound: without a sound server the status line says so, and the search works"
