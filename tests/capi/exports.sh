#!/usr/bin/env bash
# The library exports the API's names and nothing else: what `nm -D
# --defined-only` shows is exactly what pcs2wav.h declares (less the
# Windows-only wide open) and what the Debian symbols file lists, in the
# ABI's version node; and the SONAME carries the ABI's number.
#
#   exports.sh LIBRARY HEADER SYMBOLS_FILE
set -euo pipefail
library=$1 header=$2 symbols=$3
fail() { echo "exports: $*" >&2; exit 1; }
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libpcs2wav.so.0 ] || fail "the SONAME is '$soname', not libpcs2wav.so.0"
exported=$(nm -D --defined-only "$library" | awk '{ print $NF }' | sort)
declared=$(grep -oE 'PCS2WAV_CALL pcs2wav_[a-z0-9_]+' "$header" | awk '{ print $2 }' |
  grep -vx pcs2wav_open_wide_path | sed 's/$/@@PCS2WAV_0/' | sort)
# The version node names itself.
declared=$(printf '%s\nPCS2WAV_0\n' "$declared" | sort)
if [ "$exported" != "$declared" ]; then
  diff <(echo "$declared") <(echo "$exported") >&2 || true
  fail "the exported names (+) differ from the header's (-)"
fi
listed=$(grep '^ ' "$symbols" | awk '{ print $1 }' | sed 's/@PCS2WAV_0$/@@PCS2WAV_0/; s/^PCS2WAV_0@@PCS2WAV_0$/PCS2WAV_0/' | sort)
if [ "$listed" != "$exported" ]; then
  diff <(echo "$listed") <(echo "$exported") >&2 || true
  fail "the symbols file (-) differs from the exported names (+)"
fi
echo "exports: $(echo "$exported" | grep -c pcs2wav_) names, all of the header's and the symbols file's, in PCS2WAV_0"
