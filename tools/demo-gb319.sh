#!/usr/bin/env bash
# The air waybill clearance-flow lookup against the replica pages.
#
# Puts a copy of the tool into a fresh run directory with a sample Tovrin.ini (Section TovrinGB319)
# and a settings.ini that points GB319 at the replica, and runs it. With a usable display you work
# in the dialog yourself and leave it with "離 開(X)" or Alt+X. Without one it runs under Xvfb: it
# waits until the query has run, saves a screenshot and closes the dialog with Alt+X, as a user would.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_WAIT (seconds from the window's
# appearance to the screenshot, default 12), TOVRIN_DEMO_SHOT (screenshot path).
set -euo pipefail
me=demo-gb319
. "$(dirname "$0")/common.sh"

wait_s=${TOVRIN_DEMO_WAIT:-12}
case "$wait_s" in '' | *[!0-9]*) die "TOVRIN_DEMO_WAIT must be a whole number of seconds" ;; esac

# Inside Xvfb (second stage): the display is ours, the run directory and server already exist.
if [ "${1:-}" = "--under-xvfb" ]; then
  run=$2
  shot=$3
  cd "$run"
  # Browser start, page load and the designed 3800 ms before the first filling step.
  screenshot_then_keys "$wait_s" "$shot" alt+x 20
  exit "$rc"
fi

new_run_dir gb319
shot=${TOVRIN_DEMO_SHOT:-$run/gb319.png}
start_replica "$run"

printf '[System]\r\nSection=TovrinGB319\r\nDelayTime=1\r\n\r\n[TovrinGB319]\r\nMAWBNo=297-12345675\r\nHAWBNo=TPE12345678\r\n' \
  >"$run/Tovrin.ini"
printf '[Pages]\nGB319=http://127.0.0.1:%s/APGQ/GB319\n' "$port" >"$run/settings.ini"
cp "$run/Tovrin.ini" "$run/Tovrin.ini.before"

echo "run directory: $run"
echo "replica pages: http://127.0.0.1:$port/"

rc=0
if display_usable; then
  echo "The dialog opens on $DISPLAY; leave it with 離 開(X) or Alt+X."
  unset QT_QPA_PLATFORM
  (cd "$run" && ./tovrin-lookup) || rc=$?
  echo "tool exit code: $rc"
else
  echo "No usable display: running under Xvfb; the dialog is closed with Alt+X after the screenshot."
  rerun_under_xvfb "$run" "$shot" || rc=$?
fi

if cmp -s "$run/Tovrin.ini" "$run/Tovrin.ini.before"; then
  echo "exchange file unchanged: $run/Tovrin.ini"
else
  echo "exchange file CHANGED: $run/Tovrin.ini" >&2
  rc=1
fi
exit "$rc"
