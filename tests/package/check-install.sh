#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix: the commands in bin/,
# their manual pages and bash completions, the README, the copyright and the
# changelog (whose latest entry is the commands' version), and nothing of
# the window, which never goes into a system folder.
#
#   check-install.sh BUILD_DIR COMMAND...
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(share/doc/pcs2wav/README.md share/doc/pcs2wav/copyright share/doc/pcs2wav/changelog.gz)
for command in "$@"; do
  expected+=("bin/$command" "share/man/man1/$command.1.gz"
             "share/bash-completion/completions/$command")
done
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  echo "installed:"; echo "$actual"; echo "expected:"; echo "$wanted"
  exit 1
fi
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
