#!/usr/bin/env bash
# Times the whole conversion side by side on two cores, on two archives:
# about 1,000 long entries (50 MB, speech-like codes) and 100,000 short ones
# of 1,000 samples each, where what an entry costs besides its samples shows.
# For each: the floor (read the archive once, write the same files with no
# decoding), pcs2wav (all jobs, two, and -j 1); for the long entries also
# ffmpeg and sox decoding a standard IMA ADPCM WAV with the same number of
# samples into a PCM WAV. Runs alternate; each table gives medians, user and
# system time, the ratios to the floor (and to ffmpeg), and peak memory.
# Then engine_bench's decoder figures, in ns a sample.
#
# The output goes to a fresh folder on tmpfs (/dev/shm) unless a folder is
# given: on a disk, the kernel's write-back of 400 MB a run makes every
# figure noise.
#
# bench/compare.sh [ROUNDS [OUTPUT_FOLDER]]   (run by hand; installs ffmpeg,
# sox and time when missing)
# PCS2WAV=... IO_FLOOR=... ENGINE_BENCH=... time other builds of the tools;
# SHAPES="long" or "short" times one archive only.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
scripts/setup ffmpeg sox time
scripts/build >/dev/null
b=build/default
pcs2wav=${PCS2WAV:-$b/cli/pcs2wav}
io_floor=${IO_FLOOR:-$b/bench/io_floor}
engine_bench=${ENGINE_BENCH:-$b/bench/engine_bench}
inputs=${BENCH_DIR:-build/bench}
mkdir -p "$inputs"
[ -f "$inputs/VOICE.PCS" ] || "$b/bench/make_bench_inputs" "$inputs/VOICE.PCS" "$inputs/ima.wav"
[ -f "$inputs/MANY.PCS" ] ||
  "$b/bench/make_bench_inputs" "$inputs/MANY.PCS" "$inputs/many-ima.wav" 100000 500 500
if [ $# -ge 2 ]; then
  mkdir -p "$2"
  out=$(mktemp -d "$2/pcs2wav-bench.XXXXXX")
else
  out=$(mktemp -d /dev/shm/pcs2wav-bench.XXXXXX)
fi
trap 'rm -rf "$out"' EXIT

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One table: the tools named, on ARCHIVE (and its IMA WAV for ffmpeg and sox).
table() {
  local archive=$1 ima=$2
  shift 2
  local -a order=("$@")
  declare -A commands=(
    [floor]="$io_floor $archive $out/o"
    [pcs2wav]="$pcs2wav -q -o $out/o $archive"
    [pcs2wav-j2]="$pcs2wav -q -j 2 -o $out/o $archive"
    [pcs2wav-j1]="$pcs2wav -q -j 1 -o $out/o $archive"
    [ffmpeg]="ffmpeg -loglevel error -y -i $ima -c:a pcm_s16le $out/o/ffmpeg.wav"
    [sox]="sox $ima -b 16 -e signed-integer $out/o/sox.wav"
  )
  declare -A times users systems memory
  local r name line u s m start end e
  for ((r = 0; r < rounds; r++)); do
    for name in "${order[@]}"; do
      rm -rf "$out/o" && mkdir -p "$out/o"
      sync
      # Elapsed time to the microsecond; time(1) gives only hundredths.
      start=$(date +%s%N)
      line=$( { taskset -c 0,1 /usr/bin/time -f '%U %S %M' ${commands[$name]} >/dev/null; } 2>&1 | tail -1)
      end=$(date +%s%N)
      read -r u s m <<<"$line"
      e=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
      times[$name]+="$e " users[$name]+="$u " systems[$name]+="$s " memory[$name]+="$m "
    done
    order=("${order[@]:1}" "${order[0]}")  # a different order each round
  done
  local floor_time ffmpeg_time=0 t
  floor_time=$(echo "${times[floor]}" | median)
  [ -z "${times[ffmpeg]:-}" ] || ffmpeg_time=$(echo "${times[ffmpeg]}" | median)
  printf '%-11s %8s %7s %7s %7s %7s %9s\n' tool "median s" "user" "sys" "/floor" "/ffmpeg" "peak MiB"
  for name in floor pcs2wav pcs2wav-j2 pcs2wav-j1 ffmpeg sox; do
    [ -n "${times[$name]:-}" ] || continue
    t=$(echo "${times[$name]}" | median)
    u=$(echo "${users[$name]}" | median)
    s=$(echo "${systems[$name]}" | median)
    m=$(echo "${memory[$name]}" | tr ' ' '\n' | grep -v '^$' | sort -g | tail -1)
    awk -v n="$name" -v t="$t" -v u="$u" -v s="$s" -v f="$ffmpeg_time" -v fl="$floor_time" -v m="$m" \
      'BEGIN { printf "%-11s %8.3f %7.2f %7.2f %7.2f %7s %9.1f\n", n, t, u, s, t / fl,
               (f > 0 ? sprintf("%.2f", t / f) : "-"), m / 1024 }'
  done
  echo "($rounds rounds on cores 0 and 1; $(du -m "$archive" | cut -f1) MB archive;" \
    "output on $(stat -f -c %T "$out"))"
}

shapes=${SHAPES:-long short}
if [[ " $shapes " == *" long "* ]]; then
  echo "About 1,000 long entries:"
  table "$inputs/VOICE.PCS" "$inputs/ima.wav" floor pcs2wav ffmpeg pcs2wav-j1 sox pcs2wav-j2
fi
if [[ " $shapes " == *" short "* ]]; then
  echo
  echo "100,000 entries of 1,000 samples:"
  table "$inputs/MANY.PCS" "$inputs/many-ima.wav" floor pcs2wav pcs2wav-j1 pcs2wav-j2
fi

if [ -x "$engine_bench" ]; then
  # The decoder, the table-driven baseline and the chain's limit (the slower
  # of the decoder's two chains timed alone, bench/ChainLimit.h), side by
  # side in one run on one core.
  echo
  taskset -c 0 "$engine_bench" --benchmark_filter='BM_Decode' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk 'function ns(v) { u = v; sub(/^[0-9.e+-]+/, "", u); sub(/[a-z]+$/, "", v)
                          return v * (u == "ps" ? 0.001 : u == "us" ? 1000 : u == "ms" ? 1e6 : 1) }
         /_median/ { for (i = 1; i <= NF; i++) if ($i ~ /^s\/sample=/) {
                       name = $1; sub(/^BM_Decode/, "", name); sub(/_median$/, "", name)
                       t[name] = ns(substr($i, 10)) } }
         END { printf "%-8s %12s %12s %9s %10s %8s\n", "codes", "baseline ns", "decoder ns", "speed-up",
                      "limit ns", "/limit"
               for (n in t) if (n !~ /(Baseline|Chain)$/ && (n "Baseline") in t) {
                 limit = t[n "PredictorChain"] > t[n "IndexChain"] ? t[n "PredictorChain"] : t[n "IndexChain"]
                 if (limit > 0)
                   printf "%-8s %12.3f %12.3f %8.2fx %10.3f %7.2fx\n", tolower(n), t[n "Baseline"], t[n],
                          t[n "Baseline"] / t[n], limit, t[n] / limit
                 else  # a build without the benchmarks of the limit
                   printf "%-8s %12.3f %12.3f %8.2fx\n", tolower(n), t[n "Baseline"], t[n], t[n "Baseline"] / t[n] } }'
  echo "(engine_bench medians of 5, ns a sample, on core 0; the limit: the slower of an add and a"
  echo " conditional move a sample and one load every four samples, each chain alone)"
fi
