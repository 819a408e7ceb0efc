#!/usr/bin/env bash
# The window as a user drives it: start Project1 in Xvfb with a Wine prefix
# whose registry names the game's folder; click "変換", pick the archive by
# its bare name in the dialog (which must have opened in that folder),
# confirm the closing box; then once more, typing a full path; close the
# window. After each run every WAV file in the executable's folder must
# match what pcs2wav makes of the same archive.
#
# window_e2e.sh PROJECT1 PCS2WAV MAKE_DEMO_ARCHIVE SCREENSHOT ARTIFACT_DIR
set -euo pipefail
project1=$1 pcs2wav=$2 make_demo=$3 screenshot=$4 artifacts=$5
work=$(mktemp -d)
source "$(dirname "$0")/lib.sh"
trap 'stop_processes; rm -rf "$work"' EXIT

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

start_display
"$work/bin/Project1" >"$work/project1.log" 2>&1 &
app=$!
pids+=($app)
main=$(wait_window "音声変換プログラム") || fail "the window did not appear"
sleep 0.5
"$screenshot" "$artifacts/idle.png"

convert_once "$main" "VOICE.PCS" linux
check_outputs "$work/expected" "$work/bin" "the archive in the installation folder"
convert_once "$main" "$work/in/VOICE.PCS"
check_outputs "$work/expected" "$work/bin" "the archive typed as a full path"

close_window "$main" "$app"
echo "window_e2e: screenshots in $artifacts"
