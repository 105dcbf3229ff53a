# Helpers of the dialog tests: a private X server, the package under Wine,
# bounded waits for its windows, keys, screenshots and checks. Sourced by
# run-gui-test, which sets these first:
#   GUI_TOOL      lbx.exe (run under Wine) that builds the packages
#   GUI_STUB      the Windows stub lbxsfx.exe
#   GUI_WINE      cmake/wine-run
#   GUI_LANGUAGE  the language table the packages carry (its captions are searched for)
#   GUI_WORK      scratch folder of this test (emptied first)
#   GUI_SHOTS     screenshot folder of this test (emptied first)
#   GUI_SIGNING   the build's signing keys (signer-a.pem); GUI_ROOT_KEY the private root key, if any
# Every wait has a limit, so a dialog that never comes fails the test instead
# of hanging it.

GUI_TIMEOUT=${GUI_TIMEOUT:-40}
gui_shot_number=0
gui_xvfb_pid=
gui_package_pid=
# A folder outside GUI_WORK that the test made, removed at the end.
gui_extra_folder=

gui_fail() {
  echo "FAILED: $*" >&2
  # What was on the screen, for the log of a run that cannot be watched.
  if [ -n "${DISPLAY:-}" ]; then
    local window
    for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      echo "  visible window: \"$(xdotool getwindowname "$window" 2>/dev/null)\"" >&2
    done
  fi
  [ -n "${DISPLAY:-}" ] && gui_shot "failure" || true
  exit 1
}

# Text number n of the language table ("[data]" section), as the stub shows it.
gui_text() {
  sed -n '/^\[data\]/,/^\[/p' "$GUI_LANGUAGE" | sed -n "s/^$1 *= *//p" | head -n 1 | tr -d '\r'
}

# A Linux path as Wine names it.
gui_winpath() {
  printf 'Z:%s' "$1" | tr '/' '\\'
}

gui_start_display() {
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    gui_xvfb_pid=$!
    local tries
    for tries in $(seq 1 50); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$gui_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    # Another server took the number first; try the next one.
    kill "$gui_xvfb_pid" 2>/dev/null || true
    wait "$gui_xvfb_pid" 2>/dev/null || true
    gui_xvfb_pid=
  done
  echo "no free X display" >&2
  exit 1
}

gui_cleanup() {
  if [ -n "$gui_package_pid" ] && kill -0 "$gui_package_pid" 2>/dev/null; then
    kill -- "-$gui_package_pid" 2>/dev/null || true
  fi
  # The prefix is the dialog tests' own: ending its server ends only what they started.
  WINEPREFIX="$LBX_WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  if [ -n "$gui_xvfb_pid" ]; then
    kill "$gui_xvfb_pid" 2>/dev/null || true
    wait "$gui_xvfb_pid" 2>/dev/null || true
  fi
  [ -z "$gui_extra_folder" ] || rm -rf "$gui_extra_folder"
}

gui_setup() {
  rm -rf "$GUI_WORK" "$GUI_SHOTS"
  mkdir -p "$GUI_WORK" "$GUI_SHOTS"
  cp "$GUI_STUB" "$GUI_WORK/lbxsfx.exe"
  trap gui_cleanup EXIT
  gui_start_display
}

# gui_pack PACKAGE ARGS...: lbx sfx in the scratch folder (paths relative to it).
gui_pack() {
  local package=$1
  shift
  (cd "$GUI_WORK" && "$GUI_WINE" "$GUI_TOOL" sfx "$package" "$@" --stub lbxsfx.exe -y >pack.log 2>&1) ||
    { cat "$GUI_WORK/pack.log" >&2; gui_fail "lbx sfx $package"; }
}

# Starts a package of the scratch folder, with the arguments after its name;
# its exit code lands in exit-code.
gui_launch() {
  rm -f "$GUI_WORK/exit-code"
  (cd "$GUI_WORK" && setsid bash -c '"$1" "${@:2}" >/dev/null 2>&1; echo $? > exit-code' _ "$GUI_WINE" "$@") &
  gui_package_pid=$!
}

# The exit code of the package, once it has ended.
gui_exit_code() {
  local i
  for i in $(seq 1 $((GUI_TIMEOUT * 10))); do
    if [ -s "$GUI_WORK/exit-code" ]; then
      cat "$GUI_WORK/exit-code"
      return 0
    fi
    sleep 0.1
  done
  gui_fail "the package did not end"
}

gui_expect_exit() {
  local code
  code=$(gui_exit_code)
  [ "$code" = "$1" ] || gui_fail "exit code $code, expected $1"
}

# The id of the visible window with exactly this caption.
gui_window() {
  local pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')
  local id
  id=$(timeout "$GUI_TIMEOUT" xdotool search --sync --onlyvisible --name "^${pattern}\$" 2>/dev/null | head -n 1) ||
    true
  [ -n "$id" ] || gui_fail "no window \"$1\""
  # Let it paint before anything looks at it.
  sleep 0.4
  printf '%s' "$id"
}

# Waits until window id has been destroyed.
gui_gone() {
  local i
  for i in $(seq 1 $((GUI_TIMEOUT * 10))); do
    xwininfo -id "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q "IsUnMapped" && return 0
    sleep 0.1
  done
  gui_fail "window $1 stayed open"
}

# No visible window with this caption appears within the given seconds.
gui_no_window() {
  local pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')
  ! timeout "$2" xdotool search --sync --onlyvisible --name "^${pattern}\$" >/dev/null 2>&1 ||
    gui_fail "unexpected window \"$1\""
}

gui_shot() {
  gui_shot_number=$((gui_shot_number + 1))
  import -window root "$GUI_SHOTS/$(printf '%02d' "$gui_shot_number")-$1.png" 2>/dev/null || true
}

# gui_keys WINDOW KEY...: keys typed into that window.
gui_keys() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers --delay 60 "$@"
}

# gui_type WINDOW TEXT
gui_type() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool type --clearmodifiers --delay 15 "$2"
}

# gui_click WINDOW X Y W H: a click in the middle of a control given in dialog
# units, for a dialog of dialog-unit size W x H (the window is its client area).
gui_click() {
  local window=$1 x=$2 y=$3 width=$4 height=$5
  local geometry pixelsWide pixelsHigh
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
  pixelsWide=${geometry%x*}
  pixelsHigh=${geometry#*x}
  xdotool mousemove --window "$window" $((x * pixelsWide / width)) $((y * pixelsHigh / height)) click 1
}

gui_expect_content() {
  [ -f "$1" ] || gui_fail "missing $1"
  [ "$(cat "$1")" = "$2" ] || gui_fail "$1 holds \"$(cat "$1")\", expected \"$2\""
}

gui_expect_missing() {
  [ ! -e "$1" ] || gui_fail "$1 should not exist"
}
