#!/usr/bin/env bash
# Encodes the same speech and music with this project's encoder and with
# ffmpeg's IMA ADPCM WAV encoder, side by side on two cores, and gives each
# one's SNR, 10·log10(Σx² / Σ(x − y)²), and its median time. Ours is decoded
# with the engine's own decoder (encode_bench), ffmpeg's with ffmpeg; both
# are compared with the input over the input's own number of samples (ffmpeg
# pads its last block; each of its blocks begins with the block's first
# sample, so its output lines up with the input sample by sample).
# The speech is espeak-ng's Japanese voice resampled to 22050 Hz mono; the
# music a few sawtooth chords over a bass with a noise beat, made with sox
# (-R: the same noise every run).
#
# bench/encode_compare.sh [ROUNDS]   (run by hand; installs espeak-ng, sox,
#                                      ffmpeg and time when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
scripts/setup espeak-ng sox ffmpeg time
scripts/build >/dev/null
b=build/default
work=${BENCH_DIR:-build/bench-encode}
mkdir -p "$work"

espeak-ng -v ja -w "$work/espeak.wav" \
  "きょうは いい てんき ですね。 あしたは あめが ふるそうです。 えきの まえで ともだちと あいました。"
sox "$work/espeak.wav" -r 22050 -c 1 -b 16 -e signed-integer "$work/speech.wav"
chord() { echo "synth 1 sawtooth $1 sawtooth $2 sawtooth $3 sine $4 remix -"; }
# shellcheck disable=SC2046
sox -n -r 22050 -c 1 -b 16 "$work/chords.wav" $(chord 220 277.2 329.6 110) : $(chord 246.9 311.1 370 123.5) \
  : $(chord 196 246.9 293.7 98) : $(chord 220 261.6 329.6 110)
sox -R -n -r 22050 -c 1 -b 16 "$work/beat.wav" synth 0.06 noise fade 0 0.06 0.05 pad 0 0.19 repeat 15
sox -m -v 0.5 "$work/chords.wav" -v 0.6 "$work/beat.wav" -b 16 -e signed-integer "$work/music.wav" gain -n -3

efforts=(min default max)
trellises=(0 8 16)
declare -A times snr label
timed() {  # timed KEY COMMAND...: adds the command's wall time, pinned to two cores
  local out
  out=$( { taskset -c 0,1 /usr/bin/time -f '%e' "${@:2}" >/dev/null; } 2>&1 | tail -1)
  times[$1]+="$out "
}
for input in speech music; do
  wav=$work/$input.wav
  for ((r = 0; r < rounds; r++)); do
    for e in "${efforts[@]}"; do timed "$input ours-$e" "$b/bench/encode_bench" "$e" "$wav"; done
    for t in "${trellises[@]}"; do
      timed "$input ffmpeg-$t" ffmpeg -loglevel error -y -i "$wav" -c:a adpcm_ima_wav -trellis "$t" "$work/ff$t.wav"
    done
  done
  for e in "${efforts[@]}"; do
    read -r _ s _ _ _ _ _ level < <("$b/bench/encode_bench" "$e" "$wav")
    snr[$input ours-$e]=$s
    label[$e]="ours, effort $level ($e)"
  done
  for t in "${trellises[@]}"; do
    ffmpeg -loglevel error -y -i "$work/ff$t.wav" -f s16le -c:a pcm_s16le "$work/ff$t.raw"
    snr[$input ffmpeg-$t]=$("$b/bench/encode_bench" --snr "$wav" "$work/ff$t.raw" | awk '{print $2}')
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
printf '%-7s %-34s %8s %9s\n' input encoder "SNR dB" "median s"
for input in speech music; do
  for e in "${efforts[@]}"; do
    printf '%-7s %-34s %8s %9.2f\n' "$input" "${label[$e]}" "${snr[$input ours-$e]}" "$(echo "${times[$input ours-$e]}" | median)"
  done
  for t in "${trellises[@]}"; do
    printf '%-7s %-34s %8s %9.2f\n' "$input" "ffmpeg adpcm_ima_wav -trellis $t" "${snr[$input ffmpeg-$t]}" \
      "$(echo "${times[$input ffmpeg-$t]}" | median)"
  done
done
echo "($rounds rounds on cores 0 and 1; speech $(soxi -D "$work/speech.wav") s, music $(soxi -D "$work/music.wav") s, 22050 Hz mono)"
