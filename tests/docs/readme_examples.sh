#!/usr/bin/env bash
# The README's examples as a user runs them, so that they cannot drift from
# the programs:
# - the commands of its Examples section run, in order, in a fresh folder
#   that holds the demo archive as VOICE.PCS, with the built pcs2wav and
#   wav2pcs first on PATH; then every voices/NAME.wav that the section names
#   is there, pcs2wav -o wrote one RIFF file for each sound entry, and
#   wav2pcs, given a001.wav back unedited, wrote NEW.PCS byte for byte as
#   VOICE.PCS (its encoder finds the codes that give exactly those samples);
# - each Japanese text that the section quotes for the window ("変換", the
#   closing box) is the stored layout's or the messages' own (the
#   window_end_to_end test takes those steps in the real window);
# - the two commands the README leads with are those that the clean-root CI
#   (scripts/test-clean-root) runs.
#
#   readme_examples.sh SOURCE_DIR PCS2WAV WAV2PCS MAKE_DEMO_ARCHIVE
set -euo pipefail
source_dir=$(realpath "$1") pcs2wav=$2 wav2pcs=$3 make_demo=$4
readme=$source_dir/README.md
fail() { echo "readme_examples: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Examples section, its shell commands, and its prose.
section=$(awk '/^## / { inside = ($0 == "## Examples") } inside' "$readme")
[ -n "$section" ] || fail "README.md has no '## Examples' section"
commands=$(awk '/^```/ { code = !code && ($0 == "```sh"); next } code' <<<"$section")
prose=$(awk '/^```/ { code = !code; next } !code' <<<"$section")
grep -qE '^pcs2wav .*-o ' <<<"$commands" || fail "the examples hold no 'pcs2wav -o'"
grep -qE '^wav2pcs ' <<<"$commands" || fail "the examples hold no 'wav2pcs'"
grep -q 'Project1' <<<"$prose" || fail "the examples do not show the window"

mkdir "$work/bin" "$work/run"
ln -s "$(realpath "$pcs2wav")" "$work/bin/pcs2wav"
ln -s "$(realpath "$wav2pcs")" "$work/bin/wav2pcs"
"$make_demo" "$work/run/VOICE.PCS"
cp "$work/run/VOICE.PCS" "$work/VOICE.PCS"
echo "$commands" >"$work/examples.sh"
(cd "$work/run" && PATH="$work/bin:$PATH" bash -euo pipefail "$work/examples.sh") >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "an example failed:"$'\n'"$commands"; }

cd "$work/run"
for path in $(grep -oE 'voices/[^ ,`"]+\.wav' <<<"$section" | sort -u); do
  [ -f "$path" ] || fail "the examples name $path, which pcs2wav -o did not write"
done
sounds=$("$work/bin/pcs2wav" --list VOICE.PCS | awk -F'\t' 'NR > 1 && $4 == "sound"' | wc -l)
wavs=$(find voices -name '*.wav' | wc -l)
[ "$sounds" -gt 0 ] && [ "$wavs" -eq "$sounds" ] || fail "pcs2wav -o wrote $wavs WAV files for $sounds sounds"
for wav in voices/*.wav; do
  [ "$(head -c 4 "$wav")" = RIFF ] || fail "$wav is no RIFF file"
done
cmp -s NEW.PCS "$work/VOICE.PCS" || fail "wav2pcs did not give back the archive from its own a001.wav"
cmp -s VOICE.PCS "$work/VOICE.PCS" || fail "an example changed VOICE.PCS"

quoted=$(grep -oE '"[^"]*"' <<<"$prose" | tr -d '"' | LC_ALL=C grep -P '[\x80-\xFF]' || true)
[ -n "$quoted" ] || fail "the window's example quotes none of its texts"
while read -r text; do
  # Whole: a caption of the layout, '...', or a message, "...".
  grep -qF -- "'$text'" "$source_dir/Unit1.dfm" || grep -qF -- "\"$text\"" "$source_dir/messages/FaultText.h" ||
    fail "the window shows no \"$text\" (neither Unit1.dfm nor messages/FaultText.h has it)"
done <<<"$quoted"

lead=$(awk '/^```/ { if (code) exit; code = ($0 == "```sh"); next } code' "$readme")
for command in scripts/run scripts/test; do
  grep -qE "^$command( |$)" <<<"$lead" || fail "the README does not lead with $command"
  grep -qF "in_root \"\$root\" '$command'" "$source_dir/scripts/test-clean-root" ||
    fail "scripts/test-clean-root does not run $command as the README gives it"
done
echo "readme_examples: the README's examples ran: $wavs WAV files, NEW.PCS as VOICE.PCS;" \
  "the window's texts $(tr '\n' ' ' <<<"$quoted")are its own; CI runs the leading commands"
