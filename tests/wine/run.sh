#!/usr/bin/env bash
# The Windows build under Wine, in a 32-bit prefix with a Japanese locale:
# the cross-built test suites (engine_tests with the golden checksums,
# vcl_tests, window_tests); pcs2wav.exe on generated archives
# against the Linux build's output, Japanese names included, its -c against
# its files and its --json against the Linux build's, and again as the
# .zip package holds it; wav2pcs.exe's archive against the Linux build's,
# byte for byte; the registry lookup against values written with Wine's
# "reg add"; the Linux build's view of the prefix's environment against
# Wine's; and Project1.exe driven in Xvfb as a user would, checking the WAV
# files in the executable's folder: Space, Return and keypad Enter on "変換"
# after Escape and after a run, REG_SZ and REG_EXPAND_SZ folders, the
# prompt's pixels after a run against those before it, a closing box wide
# enough for its caption, the notices of broken archives (fitting the
# screen, and stopping the run when closed with Alt+F4 or Escape), the
# prompt measured against the window without the substitute for the
# layout's font, and the window at 144 pixels per inch; then the browser,
# PcsBrowse.exe (browse.sh).
#
# run.sh HOST_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
host=$(realpath "$1") win=$(realpath "$2")
artifacts="$win/test-artifacts/window"
screenshot="$host/tools/screenshot"
work=$(mktemp -d)
source "$(dirname "$0")/../e2e/lib.sh"
trap 'stop_processes; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# One display for every Wine process: the first one starts the wineserver
# and the desktop process that all later windows go through.
start_display
wineserver -k 2>/dev/null || true
export WINEPREFIX="$win/wineprefix" WINEARCH=win32 WINEDEBUG=-all
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko to offer
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: creating the prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
reg() { wine reg "$@" >/dev/null 2>&1; }
# The layout's font, "ＭＳ Ｐゴシック", drawn with IPA's; one row of the
# window's takes the substitute away.
substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
reg add "$substitutes" /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic' /f
# A Windows path of a Linux one, through Wine's Z: drive.
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

for exe in "$win/Project1.exe" "$win/cli/pcs2wav.exe" "$win/cli/wav2pcs.exe" "$win/capi/pcs2wav.dll"; do
  file -b "$exe" | grep -q '^PE32 executable.*Intel 80386' || fail "$exe is $(file -b "$exe")"
  # The DLL too: it carries the C++ runtime inside it.
  # Static: no DLL but the system's own.
  if i686-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -qiv -E \
      'kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|msvcrt|ntdll'; then
    fail "$exe needs a DLL beside it: $(i686-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name')"
  fi
done
echo "wine: Project1.exe, pcs2wav.exe, wav2pcs.exe and pcs2wav.dll are PE32 for Intel 80386, linked statically"

key='HKCU\Software\Marumado\Yumemidori'
# The window's tests expect no installation folder in the registry, and the
# system's 96 pixels per inch, which one row changes for a while.
reg delete "$key" /f || true
desktop='HKCU\Control Panel\Desktop'
reg delete "$desktop" /v LogPixels /f || true

echo "wine: the test suites"
ctest --test-dir "$win" --output-on-failure --timeout 300 --parallel "$(nproc)"

echo "wine: pcs2wav.exe"
mkdir -p "$work/in" "$work/linux"
"$host/tools/make_demo_archive" "$work/in/VOICE.PCS"
"$host/cli/pcs2wav" -q -o "$work/linux" "$work/in/VOICE.PCS"
wine "$win/cli/pcs2wav.exe" -q -o "$(winpath "$work/出力")" "$(winpath "$work/in/VOICE.PCS")" ||
  fail "pcs2wav.exe failed"
check_outputs "$work/linux" "$work/出力" "pcs2wav.exe into a Japanese folder"
[ "$(wine "$win/cli/pcs2wav.exe" --list "$(winpath "$work/in/VOICE.PCS")")" = \
  "$("$host/cli/pcs2wav" --list "$work/in/VOICE.PCS")" ] || fail "--list differs"
# -c: each entry's WAV on stdout, byte for byte the file that pcs2wav.exe
# wrote (the same as the Linux build's, above; stdout is in binary mode, so
# no line feed became CR LF).
for pair in '#0:a001' '#1:声_02' '#3:ひかり'; do
  wine "$win/cli/pcs2wav.exe" -c -e "${pair%%:*}" "$(winpath "$work/in/VOICE.PCS")" >"$work/c.wav" ||
    fail "pcs2wav.exe -c -e ${pair%%:*} failed"
  cmp "$work/c.wav" "$work/linux/${pair#*:}.wav" || fail "pcs2wav.exe -c -e ${pair%%:*} differs from its file"
done
# A reader that goes away ends it without a word, with the status of SIGPIPE.
set +e
wine "$win/cli/pcs2wav.exe" -c -e '#3' "$(winpath "$work/in/VOICE.PCS")" 2>"$work/pipe.err" | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 141 ] && [ ! -s "$work/pipe.err" ] ||
  fail "pcs2wav.exe -c into a closed pipe gave exit code $status: $(cat "$work/pipe.err")"
# --json: the document parsed, the entries as the Linux build lists them.
entries() { python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["archives"][0]["entries"]))'; }
linux_json=$("$host/cli/pcs2wav" --json "$work/in/VOICE.PCS" | entries)
windows_json=$(wine "$win/cli/pcs2wav.exe" --json "$(winpath "$work/in/VOICE.PCS")" | entries) ||
  fail "pcs2wav.exe --json wrote no JSON document"
[ "$windows_json" = "$linux_json" ] || fail "--json differs: $windows_json"
echo "wine: pcs2wav.exe -c writes each file's bytes, --json parses as the Linux build's"
printf 'RIFF\0\0\0\0\0\0\0\0\0\0\0\0' >"$work/in/bad.pcs"
set +e
message=$(wine "$win/cli/pcs2wav.exe" -o "$(winpath "$work/出力")" "$(winpath "$work/in/bad.pcs")" 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || fail "a bad archive gave exit code $status"
[ "$message" = "このファイルは変換できません！
$(winpath "$work/in/bad.pcs")" ] || fail "a bad archive gave: $message"

echo "wine: the .zip"
# Packed as scripts/package packs it, unpacked as a user would.
cpack --config "$win/CPackConfig.cmake" -G ZIP -B "$work/zip" >/dev/null
(cd "$work/zip" && cmake -E tar xf pcs2wav-*-win32.zip)
unpacked=$(echo "$work"/zip/pcs2wav-*-win32)
for f in Project1.exe PcsBrowse.exe pcs2wav.exe wav2pcs.exe README.txt pcs2wav.dll lib/libpcs2wav.dll.a \
    lib/pcs2wav.def include/pcs2wav/pcs2wav.h; do
  [ -f "$unpacked/$f" ] || fail "the .zip has no $f: $(ls "$unpacked")"
done
# The library as the .zip gives it: the example built with its header and
# import library, run beside its DLL.
i686-w64-mingw32-gcc -std=c99 -Wall -Werror -I"$unpacked/include" -o "$unpacked/example.exe" \
  "$(dirname "$0")/../../capi/example/pcs2wav_example.c" "$unpacked/lib/libpcs2wav.dll.a" ||
  fail "the example did not build against the .zip's header and import library"
wine "$unpacked/example.exe" "$(winpath "$work/in/VOICE.PCS")" "$(winpath "$work/zip-example")" \
  >"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "the example failed beside the .zip's DLL"; }
grep -q "3 files written" "$work/example.log" || { cat "$work/example.log"; fail "the example did not convert"; }
cmp "$work/zip-example/new.PCS" "$work/in/VOICE.PCS" || fail "the example's voice put back changed the archive"
check_outputs "$work/linux" "$work/zip-example" "the example with the .zip's pcs2wav.dll"
echo "wine: the .zip's pcs2wav.dll, import library and header build the example, which converts"
# Notepad's kind of text: UTF-8 with a byte order mark, CR LF line ends only.
[ "$(head -c 3 "$unpacked/README.txt" | od -An -tx1 | tr -d ' \n')" = efbbbf ] ||
  fail "README.txt does not begin with a UTF-8 byte order mark"
[ "$(grep -c '' "$unpacked/README.txt")" -eq "$(grep -c $'\r$' "$unpacked/README.txt")" ] ||
  fail "README.txt has a line that does not end in CR LF"
wine "$unpacked/pcs2wav.exe" -q -o "$(winpath "$work/zip-out")" "$(winpath "$work/in/VOICE.PCS")" ||
  fail "the .zip's pcs2wav.exe failed"
check_outputs "$work/linux" "$work/zip-out" "the .zip's pcs2wav.exe"

# An archive of one sound entry named $1 (bytes as printf's format takes them),
# written to $2.
one_entry_archive() {
  local n
  n=$(printf "$1" | wc -c)
  byte() { printf "\\$(printf '%03o' "$1")"; }
  le32() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); byte $(($1 >> 16 & 255)); byte $(($1 >> 24)); }
  {
    printf 'PCCS'; le32 0; le32 1; le32 $((29 + n))
    byte "$n"; le32 0; printf "$1"; le32 0; le32 63
    printf 'ACCS'; head -c 42 /dev/zero
    # Mono, 22050 Hz, 44100 bytes a second, 2-byte blocks, 16 bits; three codes.
    printf '\001\000'; le32 22050; le32 44100; printf '\002\000\020\000\027\161\010'
  } >"$2"
}
# pcs2wav.exe refuses what the Linux build refuses, with the same messages.
refused() {  # ARCHIVE EXPECTED-FIRST-LINES WHAT
  set +e
  message=$(wine "$win/cli/pcs2wav.exe" -o "$(winpath "$work/hostile")" "$(winpath "$1")" 2>&1)
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "$3 gave exit code $status"
  [ "$(printf '%s\n' "$message" | head -n 2)" = "$2" ] || fail "$3 gave: $message"
  echo "run.sh: pcs2wav.exe refuses $3"
}
mkdir -p "$work/hostile"
one_entry_archive 'a\tb' "$work/in/tab.pcs"
refused "$work/in/tab.pcs" "ファイルオープンエラー！
a\x09b" "a tab in a name"
[ -z "$(ls -A "$work/hostile")" ] || fail "a name with a tab left $(ls -A "$work/hostile")"
one_entry_archive 'v' "$work/hostile/v.wav"
cp "$work/hostile/v.wav" "$work/v.copy"
refused "$work/hostile/v.wav" "ファイルオープンエラー！
v" "the archive as its own output"
cmp -s "$work/hostile/v.wav" "$work/v.copy" || fail "the archive was replaced by its own output"
[ "$(ls -A "$work/hostile")" = "v.wav" ] || fail "the archive as its own output left $(ls -A "$work/hostile")"
# Links of the host that lead nowhere, in the output files' places, are
# replaced themselves.
mkdir -p "$work/links"
ln -s missing.wav "$work/links/a001.wav"
ln -s ひかり.wav "$work/links/ひかり.wav"
wine "$win/cli/pcs2wav.exe" -q -o "$(winpath "$work/links")" "$(winpath "$work/in/VOICE.PCS")" ||
  fail "pcs2wav.exe stopped at a link that leads nowhere"
[ -z "$(find "$work/links" -type l)" ] || fail "a link that leads nowhere was left: $(ls -l "$work/links")"
check_outputs "$work/linux" "$work/links" "pcs2wav.exe over links that lead nowhere"
[ -z "$(ls -A "$work/links")" ] || fail "links that lead nowhere left $(ls -A "$work/links")"
echo "wine: wav2pcs.exe"
# Two voices replaced: one longer (--resize appends it), one shorter (padded),
# into a Japanese folder; the result must be the Linux build's byte for byte.
mkdir -p "$work/声"
cp "$work/linux/声_02.wav" "$work/声/a001.wav"
cp "$work/linux/a001.wav" "$work/声/ひかり.wav"
"$host/cli/wav2pcs" -q --resize -o "$work/linux.pcs" "$work/in/VOICE.PCS" "$work/声"
wine "$win/cli/wav2pcs.exe" -q --resize -o "$(winpath "$work/出力/新.PCS")" \
  "$(winpath "$work/in/VOICE.PCS")" "$(winpath "$work/声")" || fail "wav2pcs.exe failed"
cmp "$work/linux.pcs" "$work/出力/新.PCS" || fail "wav2pcs.exe wrote another archive than Linux"
cmp -s "$work/linux.pcs" "$work/in/VOICE.PCS" && fail "wav2pcs.exe replaced nothing"
wine "$win/cli/wav2pcs.exe" -q -o "$(winpath "$work/出力/same.PCS")" "$(winpath "$work/in/VOICE.PCS")" ||
  fail "wav2pcs.exe with no replacement failed"
cmp "$work/出力/same.PCS" "$work/in/VOICE.PCS" || fail "wav2pcs.exe changed an unreplaced archive"
cp "$work/in/VOICE.PCS" "$work/base.pcs"
set +e
message=$(wine "$win/cli/wav2pcs.exe" -o "$(winpath "$work/base.pcs")" "$(winpath "$work/in/../base.pcs")" 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || fail "-o naming the base gave exit code $status: $message"
case "$message" in *"is the base archive"*) ;; *) fail "-o naming the base gave: $message" ;; esac
cmp "$work/base.pcs" "$work/in/VOICE.PCS" || fail "wav2pcs.exe changed its base"
echo "wine: wav2pcs.exe matches the Linux build and keeps its base"

echo "wine: the registry lookup"
expect() {
  printf '%s' "$1" >"$work/expected.txt"
  PCS2WAV_EXPECTED_INSTALL_PATH="$(winpath "$work/expected.txt")" \
    wine "$win/tests/window_tests.exe" --gtest_filter=Window.ReadsTheSystemRegistry \
    --gtest_brief=1 >"$work/registry.log" 2>&1 || { cat "$work/registry.log"; fail "registry: $2"; }
  grep -q "1 test.*PASSED\|PASSED.*1 test" "$work/registry.log" || { cat "$work/registry.log"; fail "registry: $2 did not run"; }
  echo "run.sh: registry: $2"
}
reg delete "$key" /f || true
expect absent "no key"
reg add "$key" /v Other /d x /f
expect absent "no value"
reg add "$key" /v InstallPath /t REG_SZ /d 'C:\Games\ゆめみどり' /f
expect 'path:C:\Games\ゆめみどり' "a Japanese REG_SZ"
reg add "$key" /v InstallPath /t REG_EXPAND_SZ /d '%ProgramFiles%\Yume' /f
expect 'path:%ProgramFiles%\Yume' "REG_EXPAND_SZ as stored"
reg add "$key" /v InstallPath /t REG_SZ /d '' /f
expect 'path:' "an empty string"
reg add "$key" /v InstallPath /t REG_DWORD /d 10 /f
expect "error:'InstallPath' のデータ型が不正です" "a REG_DWORD"

echo "wine: the Linux build reads the prefix's environment as Wine sets it"
wine cmd /c set >"$work/environment.txt" 2>/dev/null
PCS2WAV_WINE_ENVIRONMENT="$work/environment.txt" "$host/tests/vcl_tests" \
  --gtest_filter=WineEnvironment.MatchesWinesEnvironment --gtest_brief=1 >"$work/environment.log" 2>&1 ||
  { cat "$work/environment.log"; fail "the Linux build's view of the prefix's environment differs from Wine's"; }
grep -q "1 test.*PASSED\|PASSED.*1 test" "$work/environment.log" ||
  { cat "$work/environment.log"; fail "the environment test did not run"; }

echo "wine: Project1.exe"
bin="$WINEPREFIX/drive_c/pcs2wav"
game="$WINEPREFIX/drive_c/Games/ゆめみどり"
rm -rf "$bin" "$game"
mkdir -p "$bin" "$game"
cp "$win/Project1.exe" "$bin/"
cp "$work/in/VOICE.PCS" "$game/"
"$host/tools/make_window_archives" "$game"
"$host/cli/pcs2wav" -q -o "$work/linux-cut" "$game/CUT.PCS" 2>/dev/null || true
reg add "$key" /v InstallPath /t REG_SZ /d 'C:\Games\ゆめみどり' /f

# Starts Project1.exe in its folder: its pid in `app`, its window in `main`.
start_project1() {
  (cd "$bin" && exec wine Project1.exe >"$work/project1.log" 2>&1) &
  app=$!
  pids+=($app)
  main=$(wait_window "音声変換プログラム") || fail "the window did not appear${1:-}"
  sleep 1
}
start_project1
"$screenshot" "$artifacts/wine-idle.png"
prompt_shot "$main" before
check_keys_open_dialog "$main"
# The first run's closing box is measured: wide enough for the caption
# "Project1", as the Linux build's boxes are.
start_run "$main" VOICE.PCS
box=$(next_box) || fail "the closing box did not appear"
sleep 0.5
"$screenshot" "$artifacts/wine-running.png"
read -r _ _ box_width _ < <(window_area "$box")
[ "$box_width" -ge 180 ] || fail "the closing box is $box_width pixels wide, too narrow for its caption"
close_last_box "$box" Return "a run"
echo "run.sh: the closing box is $box_width pixels wide"
check_outputs "$work/linux" "$bin" "Project1.exe, REG_SZ: the archive in the installation folder"
check_prompt_as_before "$main"
reg add "$key" /v InstallPath /t REG_EXPAND_SZ /d '%SystemDrive%\Games\ゆめみどり' /f
open_and_cancel "$main" "after a run and Enter on the closing box" Return
echo "run.sh: keyboard: Return opens the dialog again after a run"
open_dialog_by_key "$main" "after a run and Enter on the closing box"
echo "run.sh: keyboard: Space opens the dialog again after a run"
choose_in_dialog "VOICE.PCS"
check_outputs "$work/linux" "$bin" "Project1.exe, REG_EXPAND_SZ: the archive in the installation folder"
convert_once "$main" "$(winpath "$work/in/VOICE.PCS")"
check_outputs "$work/linux" "$bin" "Project1.exe, the archive typed as a full path"
broken_archive_runs "$main" "$bin" "$work/linux-cut"
close_window "$main" "$app"

# As in a fresh prefix, or on a Windows without the Japanese fonts: the
# layout's "ＭＳ Ｐゴシック" is missing, and the system would draw the prompt in
# a wider face than the layout was made with.
echo "wine: Project1.exe without its font"
reg delete "$substitutes" /v 'ＭＳ Ｐゴシック' /f
start_project1 " without its font"
"$screenshot" "$artifacts/wine-without-font.png"
wine "$win/tests/window_probe.exe" || fail "without its font the prompt runs past the window's edge"
close_window "$main" "$app"
reg add "$substitutes" /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic' /f

# At 144 pixels per inch the layout is scaled by 1.5, as the system's dialog
# and boxes are: a client area of 536 × 245 for the layout's 357 × 163.
echo "wine: Project1.exe at 144 pixels per inch"
reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f
start_project1 " at 144 pixels per inch"
"$screenshot" "$artifacts/wine-144dpi.png"
read -r _ _ width height < <(window_area "$main")
[ "$width" -eq 536 ] && [ "$height" -eq 245 ] ||
  fail "at 144 pixels per inch the window's client area is $width × $height, not 536 × 245"
wine "$win/tests/window_probe.exe" || fail "at 144 pixels per inch the prompt runs past the window's edge"
open_and_cancel "$main" "at 144 pixels per inch" Return
close_window "$main" "$app"
reg delete "$desktop" /v LogPixels /f
echo "run.sh: at 144 pixels per inch the window is 536 × 245"
echo "wine: PcsBrowse.exe"
"$(dirname "$0")/browse.sh" "$host" "$win"
echo "wine: all passed; screenshots in $artifacts"
