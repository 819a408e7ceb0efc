#!/usr/bin/env bash
# The library installed with `cmake --install` into a fresh prefix, as its
# users build against it: the example program compiled with
# `pkg-config --cflags --libs pcs2wav`, and again by a CMake project through
# find_package(pcs2wav); each runs on the demo archive.
#
#   check-consumers.sh BUILD_DIR MAKE_DEMO_ARCHIVE C_COMPILER
set -euo pipefail
build=$(realpath "$1") make_demo=$(realpath "$2") cc=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-consumers: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
"$make_demo" "$work/VOICE.PCS"
libdir=$(dirname "$(find "$prefix" -name 'libpcs2wav.so.0' | head -n 1)")
[ -n "$libdir" ] || fail "no libpcs2wav.so.0 installed"

export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs pcs2wav) || fail "pkg-config finds no pcs2wav"
[ "$(pkg-config --modversion pcs2wav)" = "$(sed -n 's/^#define PCS2WAV_VERSION_STRING "\(.*\)"/\1/p' \
    "$prefix/include/pcs2wav/pcs2wav.h")" ] || fail "the .pc's version is not the header's"
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Werror -o "$work/by-pkg-config" "$prefix/share/doc/libpcs2wav-dev/pcs2wav_example.c" $flags
LD_LIBRARY_PATH=$libdir "$work/by-pkg-config" "$work/VOICE.PCS" "$work/out1" >"$work/out1.log" ||
  { cat "$work/out1.log"; fail "the example built with pkg-config failed"; }
grep -q "3 files written" "$work/out1.log" || fail "the example built with pkg-config did not convert"
echo "check-consumers: built with pkg-config --cflags --libs pcs2wav, it converts the demo archive"

cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DEXAMPLE="$prefix/share/doc/libpcs2wav-dev/pcs2wav_example.c" \
  >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "find_package(pcs2wav) failed"; }
cmake --build "$work/consumer" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the CMake consumer did not build"; }
"$work/consumer/example" "$work/VOICE.PCS" "$work/out2" >"$work/out2.log" ||
  { cat "$work/out2.log"; fail "the example built with find_package failed"; }
cmp -s "$work/out1/new.PCS" "$work/VOICE.PCS" || fail "the voice put back changed the archive"
echo "check-consumers: built with find_package(pcs2wav) and pcs2wav::pcs2wav, it runs too"
