#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix: the commands in bin/,
# their manual pages and bash completions, the README, the copyright and the
# changelog (whose latest entry is the commands' version); the library with
# its links, header, pkg-config file, CMake package and manual page; the
# Python module; each package's copyright and changelog; and nothing of the
# window, which never goes into a system folder.
#
#   check-install.sh BUILD_DIR COMMAND...
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(share/doc/pcs2wav/README.md share/doc/pcs2wav/copyright share/doc/pcs2wav/changelog.gz
  lib/libpcs2wav.so.0.0.0 include/pcs2wav/pcs2wav.h lib/pkgconfig/pcs2wav.pc
  lib/cmake/pcs2wav/pcs2wavConfig.cmake lib/cmake/pcs2wav/pcs2wavConfigVersion.cmake
  lib/cmake/pcs2wav/pcs2wavTargets.cmake lib/cmake/pcs2wav/pcs2wavTargets-CONFIG.cmake
  share/man/man3/libpcs2wav.3.gz share/doc/libpcs2wav-dev/library.md
  share/doc/libpcs2wav-dev/pcs2wav_example.c
  lib/python3/dist-packages/pcs2wav/__init__.py lib/python3/dist-packages/pcs2wav/_native.py
  lib/python3/dist-packages/pcs2wav/py.typed)
for package in libpcs2wav0 libpcs2wav-dev python3-pcs2wav; do
  expected+=("share/doc/$package/copyright" "share/doc/$package/changelog.gz")
done
for command in "$@"; do
  expected+=("bin/$command" "share/man/man1/$command.1.gz"
             "share/bash-completion/completions/$command")
done
# The CMake package's per-configuration file is named for the build type.
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||; s|pcs2wavTargets-[a-z]*\.cmake$|pcs2wavTargets-CONFIG.cmake|' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  echo "installed:"; echo "$actual"; echo "expected:"; echo "$wanted"
  exit 1
fi
# The library's links: the SONAME's for the loader, the .so for the linker.
[ "$(readlink "$prefix/lib/libpcs2wav.so.0")" = libpcs2wav.so.0.0.0 ] &&
  [ "$(readlink "$prefix/lib/libpcs2wav.so")" = libpcs2wav.so.0 ] ||
  { echo "the library's links are not libpcs2wav.so -> .so.0 -> .so.0.0.0"; exit 1; }
# What the completion offers for WORD after COMMAND.
completed() {
  bash -c 'source "$1"; COMP_WORDS=("$2" "$3"); COMP_CWORD=1; _pcs2wav_tools
           printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$prefix/share/bash-completion/completions/$1" "$prefix/bin/$1" "$2"
}
for command in "$@"; do
  [ -x "$prefix/bin/$command" ] || { echo "bin/$command is not executable"; exit 1; }
  "$prefix/bin/$command" --version | grep -q "^$command " || { echo "$command --version"; exit 1; }
  # The completion offers the command's options, as its --help names them.
  words=$(completed "$command" --he)
  [ "$words" = "--help" ] || { echo "completion of $command --he: $words"; exit 1; }
  if [ "$command" = pcs2wav ]; then
    for option in --json --stdout; do
      words=$(completed pcs2wav "${option:0:4}")
      [ "$words" = "$option" ] || { echo "completion of pcs2wav ${option:0:4}: $words"; exit 1; }
    done
  fi
done
# The changelog's latest entry is this version.
version=$("$prefix/bin/$1" --version | cut -d' ' -f2)
latest=$(gzip -dc "$prefix/share/doc/pcs2wav/changelog.gz" | head -n 1)
[[ $latest == "pcs2wav ($version) "* ]] ||
  { echo "the changelog's latest entry is '$latest', not version $version"; exit 1; }
echo "installed: $(echo "$actual" | tr '\n' ' ')"
