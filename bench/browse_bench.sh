#!/usr/bin/env bash
# The browser at 100,000 entries in the real GTK window on Xvfb: the time to
# show the list after opening, and each keystroke of searches (a plain part
# of a name, Japanese, a pattern, an index range). The goals: the list
# within 1 s, at most 50 ms a keystroke.
#
#   bench/browse_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build/default}")
work=$(mktemp -d)
xvfb=
trap 'kill $(jobs -p) $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
"$build/tools/make_browse_archive" many "$work/many.pcs"
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb=$!  # the process substitution's, which is no job of the shell's
read -r display <&3
export DISPLAY=":$display" NO_AT_BRIDGE=1 LANG=C.UTF-8 LC_ALL=C.UTF-8
openbox >/dev/null 2>&1 &
sleep 0.5
"$build/bench/browse_bench" "$work/many.pcs" 'voice/a0999' 'ひかり_09' '*a1?3[4-6]*' '#500-5000'
