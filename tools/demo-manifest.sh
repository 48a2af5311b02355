#!/usr/bin/env bash
# The manifest lookup with its container list against the replica pages.
#
# Puts a copy of the tool into a fresh run directory with a sample Tovrin.ini (Section TovrinMFT,
# manifest KHH2401 / M0025: 25 containers on three grid pages, values holding a tab, quotes, "|",
# "=" and Chinese text) and a settings.ini that points ManifestEntry at the replica, and runs it.
# With a usable display you work in the dialog yourself: change the save options if you like and
# press "存 檔(&S)" (Alt+S) once the result shows, or leave with "關 閉(&X)" (Alt+X). Without one it
# runs under Xvfb: it waits until the query has run, saves a screenshot and presses Alt+S, as a
# user would. Either way the section TovrinMFT is printed afterwards.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_WAIT (seconds from the window's
# appearance to the screenshot, default 14), TOVRIN_DEMO_SHOT (screenshot path).
set -euo pipefail
me=demo-manifest
. "$(dirname "$0")/common.sh"

wait_s=${TOVRIN_DEMO_WAIT:-14}
case "$wait_s" in '' | *[!0-9]*) die "TOVRIN_DEMO_WAIT must be a whole number of seconds" ;; esac

# Inside Xvfb (second stage): the display is ours, the run directory and server already exist.
if [ "${1:-}" = "--under-xvfb" ]; then
  run=$2
  shot=$3
  cd "$run"
  # Browser start, page load, the designed 3800 ms, the link, 3300 ms more, the filling and the query.
  screenshot_then_keys "$wait_s" "$shot" alt+s 60
  exit "$rc"
fi

new_run_dir manifest
shot=${TOVRIN_DEMO_SHOT:-$run/manifest.png}
start_replica "$run"

printf '[System]\r\nSection=TovrinMFT\r\nDelayTime=1\r\n\r\n[TovrinMFT]\r\nRegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=2\r\nGetContainer=Y\r\nAdvanceSave=N\r\n\r\n[Other]\r\nKey=Value\r\n' \
  >"$run/Tovrin.ini"
# The exchange file's character set is the calling application's (CP950 on its Windows desks);
# UTF-8 here, so that the demo runs whatever this machine's locale is.
printf '[Pages]\nManifestEntry=http://127.0.0.1:%s/DBQ/manifest?turnDelay=200\n\n[Exchange]\nEncoding=UTF-8\n' "$port" \
  >"$run/settings.ini"

echo "run directory: $run"
echo "replica pages: http://127.0.0.1:$port/"

rc=0
if display_usable; then
  echo "The dialog opens on $DISPLAY; press 存 檔(&S) or Alt+S once the manifest shows, or leave with Alt+X."
  unset QT_QPA_PLATFORM
  (cd "$run" && ./tovrin-lookup) || rc=$?
  echo "tool exit code: $rc"
else
  echo "No usable display: running under Xvfb; Alt+S is pressed after the screenshot."
  rerun_under_xvfb "$run" "$shot" || rc=$?
fi

echo "section TovrinMFT of $run/Tovrin.ini:"
print_section "$run/Tovrin.ini" TovrinMFT
exit "$rc"
