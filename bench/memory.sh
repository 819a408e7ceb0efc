#!/usr/bin/env bash
# Peak memory of pcs2wav against its job count, on two shapes of archive:
# a few very large entries (eight of 125 MB of codes: 500 MB of samples
# each) and many large ones (a hundred of 5 MB of codes: 20 MB of samples
# each); and of wav2pcs putting one 600 MB recording (300 million samples)
# into an archive, at the fastest effort. Entries are decoded, and
# recordings encoded, a piece at a time, so peak memory should stay a few
# pieces a job, whatever the sizes.
#
# bench/memory.sh [PCS2WAV [WAV2PCS]]   (run by hand; installs GNU time)
# The archives are made once in build/bench/memory; the WAV files go to a
# fresh folder on tmpfs (/dev/shm), removed after each run.
set -euo pipefail
cd "$(dirname "$0")/.."
pcs2wav=${1:-build/default/cli/pcs2wav}
wav2pcs=${2:-build/default/cli/wav2pcs}
scripts/setup time
[ "$pcs2wav" != build/default/cli/pcs2wav ] || scripts/build >/dev/null
work=${BENCH_DIR:-build/bench}/memory
mkdir -p "$work"
out=$(mktemp -d /dev/shm/pcs2wav-memory.XXXXXX)
trap 'rm -rf "$out"' EXIT

# An archive of ENTRIES sound entries of CODES random code bytes each.
byte() { printf "\\$(printf '%03o' "$1")"; }
le32() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); byte $(($1 >> 16 & 255)); byte $(($1 >> 24)); }
make_archive() {
  local archive=$1 entries=$2 codes=$3
  [ -f "$archive" ] && return
  local block=$((60 + codes)) base=16 i
  for ((i = 0; i < entries; i++)); do base=$((base + 13 + ${#i} + 5)); done  # names "eN.snd"
  {
    printf 'PCCS'; le32 0; le32 "$entries"; le32 "$base"
    for ((i = 0; i < entries; i++)); do
      byte $((${#i} + 5)); le32 0; printf 'e%d.snd' "$i"; le32 $((i * block)); le32 "$block"
    done
    for ((i = 0; i < entries; i++)); do
      printf 'ACCS'; head -c 42 /dev/zero
      printf '\001\000'; le32 22050; le32 44100; printf '\002\000\020\000'
      head -c "$codes" /dev/urandom
    done
  } >"$archive.part"
  mv "$archive.part" "$archive"
}

# Peak RSS in KiB and seconds of one run; a failed run ends the script with
# the program's own message.
timed() {
  if ! /usr/bin/time -o "$out/time" -f '%M %e' "$@" >/dev/null; then
    echo "memory.sh: $(basename "$1") failed" >&2
    exit 1
  fi
  cat "$out/time"
}

measure() {
  local archive=$1; shift
  for jobs in "$@"; do
    rm -rf "$out/o" && mkdir -p "$out/o"
    local line
    line=$(timed "$pcs2wav" -q -j "$jobs" -o "$out/o" "$archive")
    printf '%-28s %6s %10d %8s\n' "$(basename "$archive")" "$jobs" $((${line%% *} / 1024)) "${line##* }"
  done
}

make_archive "$work/HUGE8.PCS" 8 $((125 * 1000 * 1000))
make_archive "$work/LARGE100.PCS" 100 $((5 * 1000 * 1000))
printf '%-28s %6s %10s %8s\n' archive jobs 'peak MiB' seconds
measure "$work/HUGE8.PCS" 1 8
measure "$work/LARGE100.PCS" 1 8 32 256

# One entry of 150 MB of codes, and a recording of its length: 16-bit mono
# at 22050 Hz, random samples.
samples=$((300 * 1000 * 1000))
make_archive "$work/ONE.PCS" 1 $((samples / 2))
if [ ! -f "$work/e0.wav" ]; then
  {
    printf 'RIFF'; le32 $((36 + 2 * samples)); printf 'WAVEfmt '; le32 16
    printf '\001\000\001\000'; le32 22050; le32 44100; printf '\002\000\020\000'
    printf 'data'; le32 $((2 * samples))
    head -c $((2 * samples)) /dev/urandom
  } >"$work/e0.wav.part"
  mv "$work/e0.wav.part" "$work/e0.wav"
fi
for jobs in 1 8; do
  line=$(timed "$wav2pcs" -q --effort 0 -j "$jobs" -o "$out/new.pcs" "$work/ONE.PCS" "0=$work/e0.wav")
  printf '%-28s %6s %10d %8s\n' "wav2pcs 600 MB recording" "$jobs" $((${line%% *} / 1024)) "${line##* }"
  rm -f "$out/new.pcs"
done
