# Shared steps of the end-to-end tests of the window, sourced by them: an X
# display with a window manager, and a user's clicks and keystrokes through
# xdotool's real input events. The caller sets `work`, `artifacts` and
# `screenshot`.

pids=()
stop_processes() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

fail() {
  echo "$(basename "$0"): $*" >&2
  "$screenshot" "$artifacts/failure.png" 2>/dev/null || true
  exit 1
}

# Xvfb on a free display, a laptop's 1280 × 800, and openbox to manage the
# windows, with a home of its own: it keeps its log and sessions there.
start_display() {
  local tool
  for tool in Xvfb openbox xdotool xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup"
  done
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log")
  # The process substitution's own PID: this run's Xvfb, not the newest one
  # on the machine, which may belong to a test running beside this one.
  pids+=("$!")
  local display
  read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display" NO_AT_BRIDGE=1 GTK_A11Y=none
  mkdir -p "$work/openbox-home"
  HOME="$work/openbox-home" openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}

# The client area of the window `id` on the screen: X Y WIDTH HEIGHT.
window_area() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                           /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# Fails with `what` unless the window `id` lies wholly on the screen.
check_on_screen() {
  local id=$1 what=$2 x y w h screen_w screen_h
  read -r x y w h < <(window_area "$id")
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
    fail "$what: ${w} × $h at $x,$y runs off the $screen_w × $screen_h screen"
  echo "$(basename "$0"): $what: ${w} × $h at $x,$y, on the $screen_w × $screen_h screen"
}

# Saves the prompt's row of the main window `id`, the layout's pixels 10 to
# 50 from the top, as `$work/prompt-NAME.png`.
prompt_shot() {
  local id=$1 name=$2 x y w h
  read -r x y w h < <(window_area "$id")
  "$screenshot" "$work/prompt-$name.png" "${w}x40+$x+$((y + 10))"
}

# The prompt of the main window `id` is drawn, pixel for pixel, as
# prompt_shot saved it before the first run.
check_prompt_as_before() {
  sleep 0.3
  prompt_shot "$1" after
  cmp -s "$work/prompt-before.png" "$work/prompt-after.png" ||
    { cp "$work"/prompt-*.png "$artifacts/"; fail "after a run the prompt is drawn otherwise than before it"; }
  echo "$(basename "$0"): after a run the prompt is drawn as before it"
}

# Waits up to `seconds` (10 unless given) for a box of the program's, titled
# "Project1", other than the window `old`; prints its id.
next_box() {
  wait_window "^Project1$" "${2:-10}" "${1:-none}"
}

# Waits up to `seconds` (30 unless given) for a visible window whose title
# matches, other than the window `old`; prints its id.
wait_window() {
  local title=$1 seconds=${2:-30} old=${3:-none} id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -vx "$old" | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

wait_window_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 10 s for the window manager to make `id` the active window.
wait_active() {
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Presses "変換" from the keyboard, with `key` (space unless given: also
# Return, KP_Enter) on the focused button, and waits for the open dialog;
# fails with `what` when it does not appear.
open_dialog_by_key() {
  local main=$1 what=$2 key=${3:-space}
  wait_active "$main" || fail "$what: the window is not active"
  xdotool key "$key"
  wait_window "^開く$" >/dev/null || fail "$what: $key on the window did not open the dialog"
}

# Opens the dialog with `key` on "変換", as open_dialog_by_key, and closes
# it with Escape.
open_and_cancel() {
  local main=$1 what=$2 key=$3
  open_dialog_by_key "$main" "$what" "$key"
  xdotool key Escape
  wait_window_gone "^開く$" || fail "$what: Escape did not close the dialog"
}

# Space, Return and keypad Enter on "変換" each open the dialog, also after
# Escape has closed it.
check_keys_open_dialog() {
  local main=$1 press
  for press in space Return KP_Enter; do open_and_cancel "$main" "after Escape in the dialog" "$press"; done
  echo "$(basename "$0"): keyboard: Space, Return and keypad Enter open the dialog, also after Escape"
}

# Types `typed` into the open dialog and presses Enter. With `shot`, a
# screenshot of the dialog is saved under that name.
type_in_dialog() {
  local typed=$1 shot=${2:-}
  local dialog
  dialog=$(wait_window "^開く$") || fail "the open dialog did not appear"
  sleep 0.7
  [ -n "$shot" ] && "$screenshot" "$artifacts/$shot-dialog.png"
  xdotool mousemove --window "$dialog" 300 200
  xdotool type --delay 30 "$typed"
  sleep 0.5
  xdotool key Return
}

# type_in_dialog, then confirms the closing box with Enter. With `shot`,
# screenshots of the dialog and of the window with its closing box are saved
# under that name.
choose_in_dialog() {
  local typed=$1 shot=${2:-}
  type_in_dialog "$typed" "$shot"
  local box
  box=$(wait_window "^Project1$") || fail "the closing box did not appear after choosing $typed"
  sleep 0.5
  [ -n "$shot" ] && "$screenshot" "$artifacts/$shot-running.png"
  xdotool mousemove --window "$box" 40 20
  xdotool key Return
  wait_window_gone "^Project1$" || fail "the closing box did not close"
}

# One run as a user makes it: click "変換" at its place in the layout (left
# 64, top 115, 71 × 33), then choose_in_dialog.
convert_once() {
  local main=$1 typed=$2 shot=${3:-}
  xdotool mousemove --window "$main" 99 131 click 1
  choose_in_dialog "$typed" "$shot"
}

# Closes the window as a user would, with Alt+F4 on it, and checks that the
# program `app` (a pid) then ends with exit code 0.
close_window() {
  local main=$1 app=$2
  xdotool mousemove --window "$main" 180 40 click 1
  wait_active "$main" || fail "the window did not become active to be closed"
  xdotool key alt+F4
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the window did not close"
  wait "$app" || fail "the program ended with exit code $?"
}

# Every WAV file in `expected` is in `actual` with the same bytes, and
# `actual` holds no other; then the WAV files in `actual` are removed. One
# checksum run for all, as a cut archive leaves thousands of files.
check_outputs() {
  local expected=$1 actual=$2 what=$3 count
  count=$(ls "$expected" | grep -c '\.wav$' || true)
  [ "$count" -gt 0 ] || fail "$what: no WAV file was expected"
  (cd "$expected" && sha256sum -- *.wav) >"$work/expected.sha256"
  (cd "$actual" && sha256sum --check --quiet --strict "$work/expected.sha256") >"$work/check.log" 2>&1 ||
    fail "$what: $(head -3 "$work/check.log")"
  [ "$(ls "$actual" | grep -c '\.wav$')" -eq "$count" ] || fail "$what: unexpected files: $(ls "$actual" | head -5)"
  echo "$(basename "$0"): $what: $count files byte-exact"
  rm -f "$actual"/*.wav
}

# Clicks "変換" and chooses `typed` in the dialog, leaving the boxes that
# follow to the caller.
start_run() {
  local main=$1 typed=$2
  xdotool mousemove --window "$main" 99 131 click 1
  type_in_dialog "$typed"
}

# Closes the box `box` as `key` does (Return: OK; Escape, alt+F4: its close
# button), and fails with `what` unless no other box follows within a second.
close_last_box() {
  local box=$1 key=$2 what=$3
  xdotool mousemove --window "$box" 40 20
  xdotool key "$key"
  sleep 1
  xdotool search --onlyvisible --name "^Project1$" >/dev/null 2>&1 && fail "$what: a box followed the closing box"
  return 0
}

# The runs of the broken archives that make_window_archives writes, from the
# folder where the dialog starts, into the folder `bin`:
# - LONGNAME.PCS: the notices that name its first two entries, 127 katakana
#   and 1,020 characters of escapes, fit the screen; the first closed with
#   Return, the run goes on; the second closed with Alt+F4, it stops, writes
#   no file and ends with the closing box;
# - CUT.PCS: Escape on the first notice of an entry past the cut stops the
#   run, after the files that pcs2wav writes into `expected`.
broken_archive_runs() {
  local main=$1 bin=$2 expected=$3 box closing
  start_run "$main" LONGNAME.PCS
  box=$(next_box) || fail "the notice of the Japanese name did not appear"
  sleep 0.5
  "$screenshot" "$artifacts/japanese-name-notice.png"
  check_on_screen "$box" "the notice of a name of 127 katakana"
  xdotool mousemove --window "$box" 40 20
  xdotool key Return
  box=$(next_box "$box") || fail "the notice of the 255-byte name did not appear"
  sleep 0.5
  "$screenshot" "$artifacts/long-name-notice.png"
  check_on_screen "$box" "the notice of a 255-byte name"
  xdotool mousemove --window "$box" 40 20
  xdotool key alt+F4
  closing=$(next_box "$box") || fail "no closing box after the notice was closed"
  close_last_box "$closing" Return "a notice closed with Alt+F4"
  [ -z "$(ls "$bin" | grep '\.wav$')" ] ||
    fail "the run went on after its notice was closed with Alt+F4: $(ls "$bin" | head -5)"
  echo "$(basename "$0"): a notice closed with Alt+F4 stops the run"

  start_run "$main" CUT.PCS
  box=$(next_box none 60) || fail "no notice of the cut archive"
  sleep 0.3
  xdotool mousemove --window "$box" 40 20
  xdotool key Escape
  closing=$(next_box "$box") || fail "no closing box after Escape on a notice"
  sleep 0.3
  close_last_box "$closing" Return "Escape on the first notice of a cut archive"
  check_outputs "$expected" "$bin" "a cut archive stopped by Escape on its first notice"
}
