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

file -b "$exe" | grep '^PE32 executable.*Intel 80386' >/dev/null || fail "$exe is $(file -b "$exe")"
if i686-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -iv -E \
    'kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|winmm|msvcrt|ntdll' >/dev/null; then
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
# The entries' Japanese names in a locale that is not Japanese.
"$screenshot" "$artifacts/wine-en.png"
close_window "$main" "$app"

# Sound through Wine's waveOut into a sound server of the test's own, its
# monitor recorded. Wine's mixer takes the samples as floating point and may
# resample them, so they are matched by correlation rather than bit for bit:
# the recording's best match with the entry's decoded samples must
# correlate at least 0.99. Rounding to 16 bits or a resampler's filter
# leaves well over 0.999 (Wine 8 here passes them unchanged: 1.000000);
# the demo's other voices, vowels of the same kind, reach 0.86 at their best
# lag, and one of them is checked to stay below the threshold, so that the
# threshold tells the entry from another. A machine under load may leave the
# device without a buffer for a moment: the server then plays exact silence
# between two buffers, and the rest of the sound arrives late. Runs of 32 or
# more zero samples, which a voice does not hold, are taken out of both sides
# before they are matched, so that such a gap neither hides a sound that was
# played whole nor passes one that was not.
source "$(dirname "$0")/../e2e/pulse_lib.sh"
correlation() {  # RECORDING WAV [SECONDS]: the best match with WAV's first SECONDS
  # Debian's python3, which scripts/setup gives numpy.
  /usr/bin/python3 - "$@" <<'PY'
import sys
import numpy as np
def without_silence(x, run=32):
    edges = np.diff(np.concatenate(([0], (x == 0).astype(np.int8), [0])))
    keep = np.ones(len(x), dtype=bool)
    for start, end in zip(np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)):
        if end - start >= run:
            keep[start:end] = False
    return x[keep]
rec = np.frombuffer(open(sys.argv[1], 'rb').read(), dtype='<i2').astype(float)
ref = np.frombuffer(open(sys.argv[2], 'rb').read()[44:], dtype='<i2').astype(float)
if len(sys.argv) > 3:
    ref = ref[:int(float(sys.argv[3]) * 22050)]
rec, ref = without_silence(rec), without_silence(ref)
n = len(rec) + len(ref)
size = 1 << (n - 1).bit_length()
cross = np.fft.irfft(np.fft.rfft(rec, size) * np.conj(np.fft.rfft(ref, size)), size)
lag = int(np.argmax(cross[:len(rec)]))
window = rec[lag:lag + len(ref)]
if len(window) < len(ref):
    print('0.0')
else:
    print('%.6f' % np.corrcoef(window, ref)[0, 1])
PY
}
wineserver -k 2>/dev/null || true
start_pulse 22050 1
mark=$(log_lines 2>/dev/null || echo 0)
start_browser "$(native "$work/in/VOICE.PCS")"
main=$(wait_window "$main_title") || fail "the window did not appear for the sound"
mark=0
wait_echo status "4 entries" "sound: open"
record "$work/wine-a001.raw" 22050 1
mark=$(log_lines)
keys_on_main Return
wait_echo status "Playing a001" "sound: Enter"
wait_echo status "Played to the end." "sound: a001 to its end"
stop_recording
close_window "$main" "$app"
same=$(correlation "$work/wine-a001.raw" "$work/expected/demo/a001.wav")
other=$(correlation "$work/wine-a001.raw" "$work/expected/demo/ひかり.wav" 1)
echo "browse.sh: sound: a001's recording correlates $same with a001, $other with ひかり"
python3 -c "import sys; sys.exit(0 if float('$same') >= 0.99 and float('$other') < 0.99 else 1)" ||
  fail "sound: the recording does not match a001 (correlation $same; another entry $other)"
echo "browse.sh: sound: PcsBrowse.exe played a001 through waveOut"
echo "browse.sh: all passed; screenshots in $artifacts"
