#!/usr/bin/env bash
# Peak memory of pcs2wav against its job count, on an archive of a few large
# entries (60 MB of codes each, so 300 MB of data and samples at their peak):
# without a bound on the bytes in flight, memory would grow with -j.
#
# bench/memory.sh [PCS2WAV] [ENTRIES]   (run by hand; installs GNU time)
set -euo pipefail
cd "$(dirname "$0")/.."
pcs2wav=${1:-build/default/cli/pcs2wav}
entries=${2:-8}
scripts/setup time
[ "$pcs2wav" != build/default/cli/pcs2wav ] || scripts/build >/dev/null
work=${BENCH_DIR:-build/bench}/memory
mkdir -p "$work"
archive="$work/LARGE$entries.PCS"
codes=$((60 * 1000 * 1000))
if [ ! -f "$archive" ]; then
  byte() { printf "\\$(printf '%03o' "$1")"; }
  le32() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); byte $(($1 >> 16 & 255)); byte $(($1 >> 24)); }
  block=$((60 + codes))
  base=$((16 + entries * (13 + 6)))  # names "e0.snd" and up: six bytes below 10 entries
  [ "$entries" -le 10 ] || { echo "at most 10 entries" >&2; exit 2; }
  {
    printf 'PCCS'; le32 0; le32 "$entries"; le32 "$base"
    for ((i = 0; i < entries; i++)); do
      byte 6; le32 0; printf 'e%d.snd' "$i"; le32 $((i * block)); le32 "$block"
    done
    for ((i = 0; i < entries; i++)); do
      printf 'ACCS'; head -c 42 /dev/zero
      printf '\001\000'; le32 22050; le32 44100; printf '\002\000\020\000'
      head -c "$codes" /dev/urandom
    done
  } >"$archive"
fi
printf '%-6s %10s %8s\n' jobs 'peak MiB' seconds
for jobs in 1 3 8; do
  rm -rf "$work/out" && mkdir -p "$work/out"
  out=$( { /usr/bin/time -f '%M %e' "$pcs2wav" -q -j "$jobs" -o "$work/out" "$archive" >/dev/null; } 2>&1 | tail -1)
  printf '%-6s %10d %8s\n' "$jobs" $((${out%% *} / 1024)) "${out##* }"
done
rm -rf "$work/out"
