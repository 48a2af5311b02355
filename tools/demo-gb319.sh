#!/usr/bin/env bash
# The air waybill clearance-flow lookup against the replica pages.
#
# Starts the replica server, puts a copy of the tool into a fresh run directory with a sample
# Tovrin.ini (Section TovrinGB319) and a settings.ini that points GB319 at the replica, and runs it.
# With a usable display you work in the dialog yourself and leave it with "離 開(X)" or Alt+X.
# Without one it runs under Xvfb: it waits until the query has run, saves a screenshot and closes
# the dialog with Alt+X, as a user would.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_WAIT (seconds from the window's
# appearance to the screenshot, default 12), TOVRIN_DEMO_SHOT (screenshot path).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRIN_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
exe=$build/app/tovrin-lookup
replica=$build/replica/tovrin-replica
wait_s=${TOVRIN_DEMO_WAIT:-12}
title='報單通關流程查詢'

die() { echo "demo-gb319: $*" >&2; exit 1; }
. "$root/tools/replica-server.sh"

[ -x "$exe" ] || die "no executable at $exe (run tools/setup.sh first)"
[ -x "$replica" ] || die "no replica server at $replica (run tools/setup.sh first)"
case "$wait_s" in '' | *[!0-9]*) die "TOVRIN_DEMO_WAIT must be a whole number of seconds" ;; esac

# Inside Xvfb (second stage): the display is ours, the run directory and server already exist.
if [ "${1:-}" = "--under-xvfb" ]; then
  run=$2
  shot=$3
  cd "$run"
  # A window manager, where installed, draws the caption and frame that a user would see.
  wm_pid=""
  if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    trap 'kill "$wm_pid" 2>/dev/null || true' EXIT
    sleep 1
  fi
  ./tovrin-lookup &
  pid=$!
  wid=""
  for _ in $(seq 1 150); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$wid" ]; then
    kill "$pid" 2>/dev/null || true
    die "the dialog window did not appear"
  fi
  # Browser start, page load and the designed 3800 ms before the first filling step.
  sleep "$wait_s"
  import -window root "$shot"
  echo "screenshot: $shot"
  # Leave as a user would: focus the dialog and press Alt+X.
  if [ -n "$wm_pid" ]; then
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true
  else
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
  fi
  xdotool key --clearmodifiers alt+x
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    die "the dialog did not close on Alt+X"
  fi
  rc=0
  wait "$pid" || rc=$?
  echo "tool exit code: $rc"
  exit "$rc"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-gb319.XXXXXX")
shot=${TOVRIN_DEMO_SHOT:-$run/gb319.png}
cp "$exe" "$run/tovrin-lookup"

# The replica server on a free port; it ends with this script.
start_replica "$run"

printf '[System]\r\nSection=TovrinGB319\r\nDelayTime=1\r\n\r\n[TovrinGB319]\r\nMAWBNo=297-12345675\r\nHAWBNo=TPE12345678\r\n' \
  >"$run/Tovrin.ini"
printf '[Pages]\nGB319=http://127.0.0.1:%s/APGQ/GB319\n' "$port" >"$run/settings.ini"
cp "$run/Tovrin.ini" "$run/Tovrin.ini.before"

echo "run directory: $run"
echo "replica pages: http://127.0.0.1:$port/"

# Qt WebEngine refuses its sandbox as root; only then is it switched off, for this run only.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

rc=0
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "The dialog opens on $DISPLAY; leave it with 離 開(X) or Alt+X."
  unset QT_QPA_PLATFORM
  (cd "$run" && ./tovrin-lookup) || rc=$?
  echo "tool exit code: $rc"
else
  echo "No usable display: running under Xvfb; the dialog is closed with Alt+X after the screenshot."
  unset QT_QPA_PLATFORM DISPLAY
  xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-xvfb "$run" "$shot" || rc=$?
fi

if cmp -s "$run/Tovrin.ini" "$run/Tovrin.ini.before"; then
  echo "exchange file unchanged: $run/Tovrin.ini"
else
  echo "exchange file CHANGED: $run/Tovrin.ini" >&2
  rc=1
fi
exit "$rc"
