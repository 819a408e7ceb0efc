#!/usr/bin/env bash
# Each helper tool answers --help with its usage on stdout (exit 0) and
# refuses an unknown option with a usage error on stderr (exit 2), and
# neither writes a file: `make_demo_archive --help` once wrote an archive
# named "--help".
#
#   options.sh TOOL...
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$name: $*"; status=1; }
for tool in "$@"; do
  tool=$(realpath "$tool")
  name=$(basename "$tool")
  for args in --help --bogus -x --help=yes; do
    code=0
    (cd "$work" && "$tool" "$args" >"$work/.out" 2>"$work/.err") || code=$?
    out=$(cat "$work/.out") err=$(cat "$work/.err")
    rm -f "$work/.out" "$work/.err"
    if [ "$args" = --help ]; then
      [ "$code" -eq 0 ] || fail "--help: exit $code"
      [[ $out == "usage: $name "* ]] || fail "--help: stdout is '$out'"
      [ -z "$err" ] || fail "--help: stderr is '$err'"
    else
      [ "$code" -eq 2 ] || fail "$args: exit $code"
      [ -z "$out" ] || fail "$args: stdout is '$out'"
      [[ $err == "$name: unknown option '$args'"*"usage: $name "* ]] || fail "$args: stderr is '$err'"
    fi
    left=$(ls -A "$work")
    [ -z "$left" ] || { fail "$args wrote: $left"; find "$work" -mindepth 1 -delete; }
  done
  [ "$status" -ne 0 ] || echo "$name: --help and unknown options as they should be"
done
exit "$status"
