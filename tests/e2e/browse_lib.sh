# The browser as a user drives it, by keyboard and with a file dropped from
# another window, shared by the Linux build's run (browse_e2e.sh) and the
# Windows build's under Wine (tests/wine/browse.sh); sourced after lib.sh.
# The caller sets `work`, `artifacts`, `screenshot`, `drag_source`, and:
#   start_browser [ARCHIVE]  starts the program (its stderr in $work/app.log)
#                            and sets `app`
#   native PATH              the path as the program takes it
# and has made, in $work/in: VOICE.PCS (also in the game's folder that the
# registry names), mixed.pcs, cut.pcs, large.pcs and bad.pcs, and in
# $work/expected demo/ and mixed/ with the WAV files of each, and big.wav, the WAV
# file of each of large.pcs's entries (they are all alike).
#
# With PCSBROWSE_ECHO set the program writes each text of its status line
# and boxes to stderr, which is how these rows read them.

export PCSBROWSE_ECHO=1
main_title="Voice archive browser"
box_title="^Pcsbrowse$"

log_lines() { wc -l <"$work/app.log"; }

# Waits up to 30 s for a line "KIND: TEXT..." written after line `mark`.
wait_echo() {  # KIND TEXT WHAT
  for _ in $(seq 300); do
    tail -n +"$((mark + 1))" "$work/app.log" | grep -F -- "$1: $2" >/dev/null && return 0
    kill -0 "$app" 2>/dev/null || fail "$3: the program ended: $(cat "$work/app.log")"
    sleep 0.1
  done
  fail "$3: no $1 \"$2\" (got: $(tail -n +"$((mark + 1))" "$work/app.log" | tail -5))"
}

# Presses the keys on the main window, once it is active.
keys_on_main() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  wait_active "$main" || fail "the window is not active"
  xdotool key --delay 60 "$@"
}

# The box windows shown: the program's title, and more than the 1 × 1
# pixels of the window that GTK keeps for a drop's data.
boxes() {
  local w
  for w in $(xdotool search --onlyvisible --name "$box_title" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 1 ] || echo "$w"
  done
}

# Answers the box that says TEXT with Enter.
answer_box() {  # TEXT WHAT
  wait_echo box "$1" "$2"
  local box=
  for _ in $(seq 100); do
    box=$(boxes | head -1)
    [ -z "$box" ] || break
    sleep 0.1
  done
  [ -n "$box" ] || fail "$2: no box appeared"
  sleep 0.3
  "$screenshot" "$artifacts/box-$3.png"
  xdotool mousemove --window "$box" 40 20
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 100); do
    [ -z "$(boxes)" ] && return 0
    sleep 0.1
  done
  fail "$2: the box did not close"
}

# Chooses FOLDER in the folder dialog that the keys open.
choose_folder() {  # FOLDER WHAT KEYS...
  local folder=$1 what=$2
  shift 2
  keys_on_main "$@"
  local title="Choose the folder for the WAV files"
  wait_window "^$title$" >/dev/null || fail "$what: no folder dialog"
  sleep 0.7
  type_path_in_dialog "$title" "$(native "$folder")"
}

# Opens ARCHIVE through the open dialog.
open_by_dialog() {  # TYPED WHAT
  keys_on_main ctrl+o
  local title="Open a voice archive"
  wait_window "^$title$" >/dev/null || fail "$2: no open dialog"
  sleep 0.7
  type_path_in_dialog "$title" "$1"
}

# Every file in `actual` is the WAV file of $work/expected/SET with the same
# bytes, and they are exactly NAMES; then `actual` is emptied.
check_extracted() {  # ACTUAL SET WHAT NAMES...
  local actual=$1 set=$2 what=$3
  shift 3
  local got
  got=$(cd "$actual" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
  [ "$got" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ] || fail "$what: wrote $got, not $*"
  for name in "$@"; do
    cmp "$work/expected/$set/$name" "$actual/$name" || fail "$what: $name differs from pcs2wav's"
  done
  echo "$(basename "$0"): $what: $# files, byte for byte pcs2wav's"
  find "$actual" -mindepth 1 -delete
}

run_browser_rows() {
  mkdir -p "$work/out"
  mark=0
  start_browser "$(native "$work/in/mixed.pcs")"
  main=$(wait_window "$main_title") || fail "the window did not appear"
  wait_echo status "9 entries" "opened by its argument"
  echo "$(basename "$0"): opened by its argument: 9 entries"
  sleep 0.5
  "$screenshot" "$artifacts/mixed.png"

  # Sorted by name, the other way at the second press: ひかり comes first.
  mark=$(log_lines)
  keys_on_main ctrl+2
  wait_echo status "Sorted by Name, ascending." "sort"
  keys_on_main ctrl+2
  wait_echo status "Sorted by Name, descending." "sort again"
  keys_on_main ctrl+l Home
  mark=$(log_lines)
  choose_folder "$work/out" "extract the first row" ctrl+e
  answer_box "Extraction finished." "extract the first row" sorted
  check_extracted "$work/out" mixed "sorted by name, descending, the first row" "ひかり.wav"

  # Sorted by seconds, the longest first.
  keys_on_main ctrl+4
  wait_echo status "Sorted by Seconds, ascending." "sort by seconds"
  keys_on_main ctrl+4 ctrl+l Home
  mark=$(log_lines)
  choose_folder "$work/out" "extract the longest" ctrl+e
  answer_box "Extraction finished." "extract the longest" longest
  check_extracted "$work/out" mixed "sorted by seconds, descending, the first row" "c_long.wav"

  # A search as one types; then every row it keeps, chosen and extracted.
  mark=$(log_lines)
  keys_on_main ctrl+f
  xdotool type --delay 80 "_s"
  wait_echo status "2 of 9 entries" "search"
  "$screenshot" "$artifacts/search.png"
  keys_on_main ctrl+l ctrl+a
  mark=$(log_lines)
  choose_folder "$work/out" "extract the search's rows" ctrl+e
  answer_box "Extraction finished." "extract the search's rows" search
  check_extracted "$work/out" mixed "the search '_s', all its rows" "a_stereo.wav" "e_short.wav"
  mark=$(log_lines)
  keys_on_main ctrl+f ctrl+a
  xdotool type --delay 80 "#0-2"
  wait_echo status "3 of 9 entries" "a search by index"
  echo "$(basename "$0"): a search by index: #0-2 keeps 3 entries"

  # Not an archive: the engine's notice in a box; the window goes on.
  mark=$(log_lines)
  open_by_dialog "$(native "$work/in/bad.pcs")" "not an archive"
  answer_box "このファイルは変換できません！" "not an archive" bad
  echo "$(basename "$0"): a file that is no archive: its notice in a box"
  # A cut directory: said in the status line, with the entries read.
  mark=$(log_lines)
  open_by_dialog "$(native "$work/in/cut.pcs")" "a cut archive"
  wait_echo status "3 entries  The directory ends early: 3 of its 9 entries were read. ファイルが壊れています！" \
    "a cut archive"
  "$screenshot" "$artifacts/cut.png"
  echo "$(basename "$0"): a cut archive: its 3 entries, and the fault in the status line"

  # The dialog starts in the game's folder: the archive there by its bare name.
  mark=$(log_lines)
  open_by_dialog "VOICE.PCS" "the game's folder"
  wait_echo status "4 entries" "the archive in the game's folder"
  mark=$(log_lines)
  choose_folder "$work/out" "extract all" ctrl+shift+e
  answer_box "Extraction finished." "extract all" all
  check_extracted "$work/out" demo "the demo archive, extracted all" a001.wav 声_02.wav ひかり.wav

  # Dropped from another window; its extraction stopped by Escape: the
  # files written are complete, and no other is left.
  mark=$(log_lines)
  "$drag_source" "$work/in/large.pcs" >"$work/drag.log" 2>&1 &
  pids+=($!)
  local source
  source=$(wait_window "^drag source$") || fail "the drag source did not appear"
  sleep 0.5
  xdotool mousemove --window "$source" 80 30 mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$main" $((step * 40)) $((step * 30))
    sleep 0.1
  done
  xdotool mousemove --window "$main" 400 300
  sleep 0.3
  xdotool mouseup 1
  wait_echo status "100 entries" "dropped"
  echo "$(basename "$0"): opened by a drop"
  mark=$(log_lines)
  choose_folder "$work/out" "stop an extraction" ctrl+shift+e
  # Escape, as soon as the extraction runs; until then it stops nothing.
  for _ in $(seq 200); do
    tail -n +"$((mark + 1))" "$work/app.log" | grep -F "status: Stopping after" >/dev/null && break
    xdotool key Escape
    sleep 0.02
  done
  answer_box "Extraction stopped." "stop an extraction" stopped
  local written
  written=$(find "$work/out" -type f | wc -l)
  [ "$written" -lt 100 ] || fail "stop an extraction: all 100 files were written"
  for f in "$work/out"/*; do
    case "$f" in *.wav) ;; *) fail "stop an extraction: left $f" ;; esac
    cmp -s "$f" "$work/expected/big.wav" || fail "stop an extraction: $(basename "$f") is not whole"
  done
  echo "$(basename "$0"): an extraction stopped after $written of 100 files, each whole"
  find "$work/out" -mindepth 1 -delete
}
