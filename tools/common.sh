# Sourced by the demo and benchmark scripts: the paths of the built tool and replica server, the
# replica server on a free port, run directories, and driving a dialog under an X server.
# The sourcing script sets `me` (its name, for messages) first.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TOVRIN_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
exe=$build/app/tovrin-lookup
replica=$build/replica/tovrin-replica

die() { echo "${me:-tovrin}: $*" >&2; exit 1; }

[ -x "$exe" ] || die "no executable at $exe (run tools/setup.sh first)"
[ -x "$replica" ] || die "no replica server at $replica (run tools/setup.sh first)"

# Qt WebEngine refuses its sandbox as root; only then is it switched off, for these runs only.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

# start_replica DIR: the replica server on a free port, logging into DIR; sets replica_pid and
# port, and stops the server when the script exits.
start_replica() {
  local dir=$1
  "$replica" --port 0 >"$dir/replica.out" 2>"$dir/replica.err" &
  replica_pid=$!
  trap 'kill "$replica_pid" 2>/dev/null || true' EXIT
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^port \([0-9][0-9]*\)$/\1/p' "$dir/replica.out" 2>/dev/null | head -n 1)
    [ -n "$port" ] && return 0
    kill -0 "$replica_pid" 2>/dev/null || die "the replica server did not start: $(cat "$dir/replica.err")"
    sleep 0.1
  done
  die "the replica server announced no port"
}

# new_run_dir NAME: a fresh directory holding a copy of the tool; sets run.
new_run_dir() {
  run=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-$1.XXXXXX")
  cp "$exe" "$run/tovrin-lookup"
}

# Whether $DISPLAY names an X server we can use.
display_usable() {
  [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1 && xdotool getdisplaygeometry >/dev/null 2>&1
}

# rerun_under_xvfb ARGS...: runs the calling script again on an X server of its own, with
# --under-xvfb ARGS...
rerun_under_xvfb() {
  unset QT_QPA_PLATFORM DISPLAY
  xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-xvfb "$@"
}

# Inside Xvfb: a window manager, where installed, draws the caption and frame a user would see.
start_window_manager() {
  wm_pid=""
  if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    trap 'kill "$wm_pid" 2>/dev/null || true' EXIT
    sleep 1
  fi
}

# wait_for_window PID: sets wid to the first visible window of the process, or dies.
wait_for_window() {
  local pid=$1
  wid=""
  for _ in $(seq 1 150); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  die "the dialog window did not appear"
}

# focus_dialog: the dialog's window (wid) gets the keyboard.
focus_dialog() {
  if [ -n "${wm_pid:-}" ]; then
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true
  else
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
  fi
}

# press_keys KEYS: focus the dialog's window (wid) and type the keys as xdotool names them.
press_keys() {
  focus_dialog
  xdotool key --clearmodifiers "$1"
}

# wait_for_exit PID SECONDS: sets rc to the tool's exit code; dies when it does not end in time.
wait_for_exit() {
  local pid=$1 limit=$2
  for _ in $(seq 1 $((limit * 5))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    die "the dialog did not end"
  fi
  rc=0
  wait "$pid" || rc=$?
}

# screenshot_then_keys WAIT SHOT KEYS LIMIT: inside Xvfb, in the run directory: starts the tool,
# waits WAIT seconds once its window is up, saves a screenshot to SHOT, types KEYS as a user would
# and waits up to LIMIT seconds for the tool to end; sets rc.
screenshot_then_keys() {
  start_window_manager
  ./tovrin-lookup &
  local pid=$!
  wait_for_window "$pid"
  sleep "$1"
  import -window root "$2"
  echo "screenshot: $2"
  press_keys "$3"
  wait_for_exit "$pid" "$4"
  echo "tool exit code: $rc"
}

# print_section FILE SECTION: the section's lines of an exchange file.
print_section() {
  local lower
  lower=$(printf '[%s]' "$2" | tr '[:upper:]' '[:lower:]')
  tr -d '\r' <"$1" | awk -v s="$lower" '
    /^[ \t]*\[/ { t = tolower($0); gsub(/^[ \t]+|[ \t]+$/, "", t); on = (t == s); if (on) print; next }
    on { print "  " $0 }'
}
