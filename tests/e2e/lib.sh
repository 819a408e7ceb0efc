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

# Xvfb on a free display, and openbox to manage the windows.
start_display() {
  local tool
  for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup"
  done
  exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log")
  # The process substitution's own PID: this run's Xvfb, not the newest one
  # on the machine, which may belong to a test running beside this one.
  pids+=("$!")
  local display
  read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}

# Waits up to 30 s for a visible window whose title matches; prints its id.
wait_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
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

# Presses "変換" from the keyboard, with Space on the focused button, and
# waits for the open dialog; fails with `what` when it does not appear.
open_dialog_by_key() {
  local main=$1 what=$2
  wait_active "$main" || fail "$what: the window is not active"
  xdotool key space
  wait_window "^開く$" >/dev/null || fail "$what: Space on the window did not open the dialog"
}

# Types `typed` into the open dialog and presses Enter, then confirms the
# closing box with Enter. With `shot`, screenshots of the dialog and of the
# window with its closing box are saved under that name.
choose_in_dialog() {
  local typed=$1 shot=${2:-}
  local dialog
  dialog=$(wait_window "^開く$") || fail "the open dialog did not appear"
  sleep 0.7
  [ -n "$shot" ] && "$screenshot" "$artifacts/$shot-dialog.png"
  xdotool mousemove --window "$dialog" 300 200
  xdotool type --delay 30 "$typed"
  sleep 0.5
  xdotool key Return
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
  xdotool key alt+F4
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the window did not close"
  wait "$app" || fail "the program ended with exit code $?"
}

# Every WAV file in `expected` is in `actual` with the same bytes, and
# `actual` holds no other; then the WAV files in `actual` are removed.
check_outputs() {
  local expected=$1 actual=$2 what=$3 count=0
  for f in "$expected"/*.wav; do
    cmp "$f" "$actual/$(basename "$f")" || fail "$what: $(basename "$f") differs"
    count=$((count + 1))
  done
  [ "$(ls "$actual" | grep -c '\.wav$')" -eq "$count" ] || fail "$what: unexpected files: $(ls "$actual")"
  [ "$count" -gt 0 ] || fail "$what: no WAV file was written"
  echo "$(basename "$0"): $what: $count files byte-exact"
  rm -f "$actual"/*.wav
}
