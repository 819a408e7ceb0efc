#!/usr/bin/env bash
# Encodes a small speech corpus with this project's encoder at its default
# effort and with ffmpeg's IMA ADPCM WAV encoder at -trellis 8 and 16, side
# by side on two cores, and gives each one's SNR, 10·log10(Σx² / Σ(x − y)²),
# and time. Ours is decoded with the engine's own decoder (encode_bench),
# ffmpeg's with ffmpeg; both are compared with the input over the input's
# own number of samples (ffmpeg pads its last block; each of its blocks
# begins with the block's first sample, so its output lines up with the
# input sample by sample).
#
# The corpus is made here with espeak-ng, nothing of it is kept: a Japanese
# and an English text, each in a male and a female voice, each at 130 and
# 210 words a minute, at 22050 Hz mono. One row per sample: our margin over
# -trellis 16 in dB and our time over -trellis 8's; then the worst of each.
# A music-like signal (sawtooth chords over a bass with a noise beat, made
# with sox, -R: the same noise every run) follows, outside the worst case.
#
# Our and -trellis 8's times are medians of ROUNDS runs; -trellis 16, which
# takes ten times as long, runs once.
#
# bench/encode_compare.sh [ROUNDS]   (run by hand; installs espeak-ng, sox,
#                                      ffmpeg and time when missing)
# ENCODE_BENCH=... times another build of encode_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
scripts/setup espeak-ng sox ffmpeg time
scripts/build >/dev/null
encode_bench=${ENCODE_BENCH:-build/default/bench/encode_bench}
work=${BENCH_DIR:-build/bench-encode}
mkdir -p "$work"

japanese="きょうは いい てんき ですね。 あしたは あめが ふるそうです。 えきの まえで ともだちと あいました。"
english="The quick brown fox jumps over the lazy dog. Please call Stella and ask her to bring these things with her from the store."
samples=()
for voice in ja ja+f3 en-us en-us+f3; do
  case $voice in ja*) text=$japanese ;; *) text=$english ;; esac
  for speed in 130 210; do
    name="$voice-$speed"
    espeak-ng -v "$voice" -s "$speed" -w "$work/espeak.wav" "$text"
    sox "$work/espeak.wav" -r 22050 -c 1 -b 16 -e signed-integer "$work/$name.wav"
    samples+=("$name")
  done
done
chord() { echo "synth 1 sawtooth $1 sawtooth $2 sawtooth $3 sine $4 remix -"; }
# shellcheck disable=SC2046
sox -n -r 22050 -c 1 -b 16 "$work/chords.wav" $(chord 220 277.2 329.6 110) : $(chord 246.9 311.1 370 123.5) \
  : $(chord 196 246.9 293.7 98) : $(chord 220 261.6 329.6 110)
sox -R -n -r 22050 -c 1 -b 16 "$work/beat.wav" synth 0.06 noise fade 0 0.06 0.05 pad 0 0.19 repeat 15
sox -m -v 0.5 "$work/chords.wav" -v 0.6 "$work/beat.wav" -b 16 -e signed-integer "$work/music.wav" gain -n -3

declare -A times snr
timed() {  # timed KEY COMMAND...: adds the command's wall time, pinned to two cores
  local out
  out=$( { taskset -c 0,1 /usr/bin/time -f '%e' "${@:2}" >/dev/null; } 2>&1 | tail -1)
  times[$1]+="$out "
}
ffmpeg_snr() {  # ffmpeg_snr INPUT TRELLIS: SNR of ffmpeg's file, decoded by ffmpeg
  ffmpeg -loglevel error -y -i "$work/ff$2.wav" -f s16le -c:a pcm_s16le "$work/ff$2.raw"
  "$encode_bench" --snr "$work/$1.wav" "$work/ff$2.raw" | awk '{print $2}'
}
for input in "${samples[@]}" music; do
  wav=$work/$input.wav
  for ((r = 0; r < rounds; r++)); do
    timed "$input ours" "$encode_bench" default "$wav"
    timed "$input ff8" ffmpeg -loglevel error -y -i "$wav" -c:a adpcm_ima_wav -trellis 8 "$work/ff8.wav"
  done
  snr[$input ff8]=$(ffmpeg_snr "$input" 8)
  timed "$input ff16" ffmpeg -loglevel error -y -i "$wav" -c:a adpcm_ima_wav -trellis 16 "$work/ff16.wav"
  snr[$input ff16]=$(ffmpeg_snr "$input" 16)
  read -r _ s _ _ _ _ _ level < <("$encode_bench" default "$wav")
  snr[$input ours]=$s
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
printf '%-14s %7s %16s %16s %16s %9s %9s\n' sample seconds "ours dB / s" "-trellis 8" "-trellis 16" "margin dB" "/ tr. 8"
row() {  # row NAME: prints the sample's row and its margin and time ratio
  local n=$1 ours ff8 ff16
  ours=$(echo "${times[$n ours]}" | median)
  ff8=$(echo "${times[$n ff8]}" | median)
  ff16=$(echo "${times[$n ff16]}" | median)
  awk -v n="$n" -v d="$(soxi -D "$work/$n.wav")" -v so="${snr[$n ours]}" -v to="$ours" \
    -v s8="${snr[$n ff8]}" -v t8="$ff8" -v s16="${snr[$n ff16]}" -v t16="$ff16" \
    'BEGIN { printf "%-14s %7.2f %8.3f / %5.2f %8.3f / %5.2f %8.3f / %5.2f %+9.3f %8.2fx\n",
             n, d, so, to, s8, t8, s16, t16, so - s16, to / t8 }'
}
worst_margin=1e9 worst_ratio=0
for input in "${samples[@]}"; do
  line=$(row "$input")
  echo "$line"
  read -r margin ratio < <(echo "$line" | awk '{sub(/x$/, "", $NF); print $(NF-1), $NF}')
  worst_margin=$(awk -v a="$worst_margin" -v b="$margin" 'BEGIN { print (b < a) ? b : a }')
  worst_ratio=$(awk -v a="$worst_ratio" -v b="$ratio" 'BEGIN { print (b > a) ? b : a }')
done
printf '%-14s %7s %16s %16s %16s %+9.3f %8.2fx\n' "worst case" "" "" "" "" "$worst_margin" "$worst_ratio"
row music
echo "(effort $level; ours and -trellis 8 medians of $rounds rounds, -trellis 16 one run; cores 0 and 1)"
