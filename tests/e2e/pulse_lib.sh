# A PulseAudio server of the test's own, sourced by the sound tests and the
# latency benchmark: one null sink at the entry's rate, whose monitor the
# test records. The sink never rewinds, so the monitor holds exactly what
# was mixed. The caller sets `work` and has sourced lib.sh (pids, fail).

# start_pulse RATE CHANNELS: the server, reached through PULSE_SERVER.
start_pulse() {
  command -v pulseaudio >/dev/null || fail "pulseaudio is missing: run scripts/setup"
  local dir="$work/pulse"
  mkdir -p "$dir/home" "$dir/runtime"
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=out rate=$1 channels=$2 format=s16le norewinds=1
set-default-sink out
PA
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" pulseaudio -n -F "$dir/default.pa" \
    --daemonize=no --exit-idle-time=-1 --system=false --use-pid-file=no \
    --log-target=file:"$dir/pulse.log" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$dir/native" ] && break; sleep 0.1; done
  [ -S "$dir/native" ] || fail "the sound server did not start: $(cat "$dir/pulse.log")"
  export PULSE_SERVER="unix:$dir/native"
}

# record FILE RATE CHANNELS: the sink's monitor into FILE, raw s16le, until
# stop_recording.
record() {
  parec --device=out.monitor --raw --format=s16le --rate="$2" --channels="$3" \
    --latency-msec=10 >"$1" &
  recorder=$!
  pids+=($recorder)
  sleep 0.3
}
stop_recording() {
  sleep 0.3
  kill "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
}
