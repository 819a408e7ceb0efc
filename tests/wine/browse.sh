#!/usr/bin/env bash
# The browser's Windows build, PcsBrowse.exe, under Wine as a user drives it:
# the rows of tests/e2e/browse_lib.sh in English (open by argument, by
# Wine's open dialog starting in the game's folder that the registry names,
# and by a drop from another window; sort; search; extract the chosen rows
# and all, byte for byte as the Linux build's pcs2wav; stop an extraction; a
# file that is no archive and a cut one), its texts in Japanese in a
# Japanese locale, and the .exe's DLLs: the system's own only.
#
# browse.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
host=$(realpath "$1") win=$(realpath "$2")
artifacts="$win/test-artifacts/browser"
screenshot="$host/tools/screenshot"
drag_source="$host/tools/drag_source"
exe="$win/browse/PcsBrowse.exe"
work=$(mktemp -d)
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/browse_lib.sh"
trap 'stop_processes; wineserver -k 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$artifacts" "$work/in" "$work/expected"

file -b "$exe" | grep -q '^PE32 executable.*Intel 80386' || fail "$exe is $(file -b "$exe")"
if i686-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -qiv -E \
    'kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|winmm|msvcrt|ntdll'; then
  fail "$exe needs a DLL beside it: $(i686-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name')"
fi
echo "browse.sh: PcsBrowse.exe is PE32 for Intel 80386 and needs only the system's DLLs"

"$host/tools/make_demo_archive" "$work/in/VOICE.PCS"
for kind in mixed cut large; do "$host/tools/make_browse_archive" "$kind" "$work/in/$kind.pcs"; done
printf 'RIFF\0\0\0\0WAVEfmt ' >"$work/in/bad.pcs"
"$host/cli/pcs2wav" -q -o "$work/expected/demo" "$work/in/VOICE.PCS"
"$host/cli/pcs2wav" -q -o "$work/expected/mixed" "$work/in/mixed.pcs" 2>/dev/null || true
"$host/cli/pcs2wav" -q -c -e '#0' "$work/in/large.pcs" >"$work/expected/big.wav"

wineserver -k 2>/dev/null || true
start_display
export WINEPREFIX="$win/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "browse.sh: creating the prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
game="$WINEPREFIX/drive_c/Games/ゆめみどり"
mkdir -p "$game"
cp "$work/in/VOICE.PCS" "$game/"
wine reg add 'HKCU\Software\Marumado\Yumemidori' /v InstallPath /t REG_SZ /d 'C:\Games\ゆめみどり' /f \
  >/dev/null 2>&1

native() { echo "Z:$(echo "$1" | tr / '\\')"; }
start_browser() {
  # On one processor, so that an extraction lasts long enough to be stopped.
  (cd "$work" && exec taskset -c 0 wine "$exe" "$@") >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
}
type_path_in_dialog() {  # TITLE PATH
  xdotool type --delay 30 "$2"
  sleep 0.5
  xdotool key Return
  wait_window_gone "^$1$" || fail "the dialog did not close on $2"
}

# Japanese texts in a Japanese locale, from the catalogue linked in.
mark=0
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 start_browser "$(native "$work/in/VOICE.PCS")"
main=$(wait_window "音声アーカイブブラウザ") || fail "the window did not appear in Japanese"
wait_echo status "4 個のエントリ" "Japanese"
sleep 1
"$screenshot" "$artifacts/wine-ja.png"
close_window "$main" "$app"
echo "browse.sh: in a Japanese locale the texts are Japanese"

export LANG=C.UTF-8 LC_ALL=C.UTF-8
run_browser_rows
close_window "$main" "$app"
echo "browse.sh: all passed; screenshots in $artifacts"
