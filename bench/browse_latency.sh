#!/usr/bin/env bash
# How soon the browser's sound starts after Enter and stops after Escape,
# measured from what a sound server mixed: a PulseAudio server of the
# script's own with a null sink, a stream of zeros kept playing into it (it
# mixes exactly, and keeps the sink running, so that the monitor's timeline
# follows the clock from the key press on), and the monitor recorded with
# each piece's arrival time. A sample's time is its index over the rate
# plus the recording's smallest delay (the earliest arrival seen); a key's
# time is taken just before xdotool sends it. So each figure holds the key's
# way through X and the window, the decoding, the server's buffering and
# mixing, and at most the recording's jitter. The goals: 150 ms to start,
# 100 ms to stop.
#
#   bench/browse_latency.sh [BUILD_DIR [ROUNDS]]
#
# LATENCY_DEBUG=1 also prints the recording's stretches of sound and the keys' times.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-build/default}")
rounds=${2:-10}
work=$(mktemp -d)
screenshot=/bin/true artifacts=$work
source "$top/tests/e2e/lib.sh"
source "$top/tests/e2e/pulse_lib.sh"
trap 'stop_processes; rm -rf "$work"' EXIT
"$build/tools/make_demo_archive" "$work/VOICE.PCS"
export HOME="$work" LANG=C.UTF-8 LC_ALL=C.UTF-8 PCSBROWSE_ECHO=1
start_display
start_pulse 22050 1
pacat --raw --format=s16le --rate=22050 --channels=1 --latency-msec=20 /dev/zero &
pids+=($!)
"$build/browse/pcsbrowse" "$work/VOICE.PCS" >"$work/app.log" 2>&1 &
pids+=($!)
main=$(wait_window "Voice archive browser") || fail "the window did not appear"
wait_active "$main" || fail "the window is not active"
sleep 1
python3 - "$rounds" <<'PY'
import statistics, subprocess, sys, threading, time
rate, rounds = 22050, int(sys.argv[1])
rec = subprocess.Popen(['parec', '--device=out.monitor', '--raw', '--format=s16le',
                        '--rate=22050', '--channels=1', '--latency-msec=5'],
                       stdout=subprocess.PIPE)
data, arrivals = bytearray(), []
def read():
    while True:
        piece = rec.stdout.read1(4096)
        if not piece:
            return
        data.extend(piece)
        arrivals.append((time.monotonic(), len(data) // 2))
reader = threading.Thread(target=read, daemon=True)
reader.start()
time.sleep(1.0)
keys = []
for _ in range(rounds):
    start = time.monotonic()
    subprocess.run(['xdotool', 'key', 'Return'], check=True)
    time.sleep(0.5)
    stop = time.monotonic()
    subprocess.run(['xdotool', 'key', 'Escape'], check=True)
    time.sleep(0.6)
    keys.append((start, stop))
rec.terminate()
reader.join(2)
# A sample's time: its index over the rate, plus the smallest delay seen.
offset = min(t - n / rate for t, n in arrivals)
samples = memoryview(bytes(data)).cast('h')
def index(t):
    return int((t - offset) * rate)
import os
if os.environ.get('LATENCY_DEBUG'):
    print('arrivals', len(arrivals), 'first', arrivals[:3], 'last', arrivals[-3:], 'offset', offset)
    runs, inside = [], False
    for k, v in enumerate(samples):
        if v != 0 and not inside: runs.append([k, k]); inside = True
        if v != 0: runs[-1][1] = k
        if v == 0 and inside and k - runs[-1][1] > 100: inside = False
    print('sound runs (s):', [(a / rate, b / rate) for a, b in runs][:20])
    print('keys (s):', [((a - offset), (b - offset)) for a, b in keys])
starts, stops = [], []
for start, stop in keys:
    i = index(start)
    first = next((j for j in range(max(i, 0), len(samples)) if samples[j] != 0), None)
    j = index(stop)
    end = index(stop + 0.5)
    last = max((k for k in range(j, min(end, len(samples))) if samples[k] != 0), default=j)
    if first is not None:
        starts.append((first - i) / rate * 1000)
    stops.append((last - j) / rate * 1000)
def show(name, values, goal):
    print('%-6s median %6.1f ms, worst %6.1f ms (goal %d ms): %s' % (
        name, statistics.median(values), max(values), goal, ' '.join('%.0f' % v for v in values)))
show('start', starts, 150)
show('stop', stops, 100)
PY
