#!/usr/bin/env bash
# The Python module against the ways around it, in one run: a 10,000-entry
# archive of speech-like sounds (4,000 to 20,000 code bytes each, 0.4 to
# 1.8 s at 22050 Hz), every sound read into numpy arrays by the module, by
# `pcs2wav -o` into tmpfs followed by soundfile.read of each file, and by
# the C decoder alone; then the module's peak memory while it iterates.
# Installs python3-numpy and python3-soundfile when they are missing.
#
#   bench/python_compare.sh [ROUNDS [BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${2:-build/default}
scripts/setup python3-numpy python3-soundfile
cmake --build "$build" --target pcs2wav libpcs2wav capi_decode make_bench_inputs >/dev/null
work=$(mktemp -d /dev/shm/pcs2wav-python-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_inputs" "$work/VOICE.PCS" "$work/unused.wav" 10000 4000 20000 >/dev/null
rm -f "$work/unused.wav"
PCS2WAV_LIBRARY=$(realpath "$build/capi/libpcs2wav.so.0") PYTHONPATH=python \
  /usr/bin/python3 bench/python_read.py "$work/VOICE.PCS" "$build/cli/pcs2wav" \
  "$build/bench/capi_decode" "$work/out" "$rounds"
