#!/usr/bin/env bash
# Times the whole conversion side by side on two cores: pcs2wav (all jobs
# and -j 1), ffmpeg and sox decoding a standard IMA ADPCM WAV with the same
# number of samples into a PCM WAV, and the floor (read the archive once,
# write the same files with no decoding). Runs alternate; the table gives
# medians, the ratios to ffmpeg and to the floor, and peak memory.
#
# bench/compare.sh [ROUNDS]   (run by hand; installs ffmpeg, sox and time)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
missing=()
for p in ffmpeg sox time; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
scripts/build >/dev/null
b=build/default
work=${BENCH_DIR:-build/bench}
mkdir -p "$work"
[ -f "$work/VOICE.PCS" ] || "$b/bench/make_bench_inputs" "$work/VOICE.PCS" "$work/ima.wav"

declare -A commands=(
  [pcs2wav]="$b/cli/pcs2wav -q -o $work/out $work/VOICE.PCS"
  [pcs2wav-j1]="$b/cli/pcs2wav -q -j 1 -o $work/out $work/VOICE.PCS"
  [ffmpeg]="ffmpeg -loglevel error -y -i $work/ima.wav -c:a pcm_s16le $work/out/ffmpeg.wav"
  [sox]="sox $work/ima.wav -b 16 -e signed-integer $work/out/sox.wav"
  [floor]="$b/bench/io_floor $work/VOICE.PCS $work/out"
)
order=(floor pcs2wav ffmpeg pcs2wav-j1 sox)
declare -A times memory
for ((r = 0; r < rounds; r++)); do
  for name in "${order[@]}"; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    sync
    out=$( { taskset -c 0,1 /usr/bin/time -f '%e %M' ${commands[$name]} >/dev/null; } 2>&1 | tail -1)
    times[$name]+="${out%% *} "
    memory[$name]+="${out##* } "
  done
  order=("${order[@]:1}" "${order[0]}")  # a different order each round
done
rm -rf "$work/out"

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ffmpeg_time=$(echo "${times[ffmpeg]}" | median)
floor_time=$(echo "${times[floor]}" | median)
printf '%-11s %9s %9s %9s %12s\n' tool "median s" "/ffmpeg" "/floor" "peak MiB"
for name in pcs2wav pcs2wav-j1 ffmpeg sox floor; do
  t=$(echo "${times[$name]}" | median)
  m=$(echo "${memory[$name]}" | tr ' ' '\n' | grep -v '^$' | sort -g | tail -1)
  awk -v n="$name" -v t="$t" -v f="$ffmpeg_time" -v fl="$floor_time" -v m="$m" \
    'BEGIN { printf "%-11s %9.3f %9.2f %9.2f %12.1f\n", n, t, t / f, t / fl, m / 1024 }'
done
echo "($rounds rounds on cores 0 and 1; $(du -m "$work/VOICE.PCS" | cut -f1) MB archive)"
