#!/usr/bin/env bash
# The vessel registration lookup against the replica pages.
#
# Puts a copy of the tool into a fresh run directory with a sample Tovrin.ini (Section TovrinVesReg,
# by default a search by ship name 立榮"海峽"輪 UNI STRAIT and voyage 2406N, whose values hold
# quotes, tabs and Chinese text) and a settings.ini that points VesselRegister at the replica, and
# runs it. With a usable display you work in the dialog yourself: press 取得資料(G) or Alt+G once the result shows,
# or leave with 關 閉(X). Without one it runs under Xvfb: it waits until the query has run, saves a
# screenshot and presses Alt+G, as a user would. Then it prints what the tool wrote.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_REGCODE (a registration code to
# search by instead, e.g. KHH2401; KEL2403 gives a page that shows another call, so nothing is
# written), TOVRIN_DEMO_SHIPNAME and TOVRIN_DEMO_SHIPNO (ship name and voyage), TOVRIN_DEMO_WAIT
# (seconds from the window's appearance to the screenshot, default 16), TOVRIN_DEMO_SHOT
# (screenshot path).
set -euo pipefail
me=demo-vessel
. "$(dirname "$0")/common.sh"

wait_s=${TOVRIN_DEMO_WAIT:-16}
case "$wait_s" in '' | *[!0-9]*) die "TOVRIN_DEMO_WAIT must be a whole number of seconds" ;; esac

# Inside Xvfb (second stage): the display is ours, the run directory and server already exist.
if [ "${1:-}" = "--under-xvfb" ]; then
  run=$2
  shot=$3
  cd "$run"
  # Browser start, page load, the designed 3900 ms before the first filling step (a search by
  # code takes two more of them) and the page's answer.
  screenshot_then_keys "$wait_s" "$shot" alt+g 20
  exit "$rc"
fi

regcode=${TOVRIN_DEMO_REGCODE:-}
shipname=${TOVRIN_DEMO_SHIPNAME-'立榮"海峽"輪 UNI STRAIT'}
shipno=${TOVRIN_DEMO_SHIPNO-2406N}
for v in "$regcode" "$shipname" "$shipno"; do
  case "$v" in *[$'\r\n']*) die "the lookup values must be one line each" ;; esac
done

new_run_dir vessel
shot=${TOVRIN_DEMO_SHOT:-$run/vessel.png}
start_replica "$run"

# The page answers a moment after its query, as the real one does.
printf '[System]\r\nSection=TovrinVesReg\r\nDelayTime=1\r\n\r\n[TovrinVesReg]\r\nRegCode=%s\r\nShipNo=%s\r\nShipName=%s\r\nIMONoCBox=Y\r\n' \
  "$regcode" "$shipno" "$shipname" >"$run/Tovrin.ini"
printf '[Pages]\nVesselRegister=http://127.0.0.1:%s/DBQ/vesselRegister?queryDelay=400\n\n[Exchange]\nEncoding=UTF-8\n' \
  "$port" >"$run/settings.ini"

echo "run directory: $run"
echo "replica pages: http://127.0.0.1:$port/"
if [ -n "$regcode" ]; then
  echo "lookup: by registration code $regcode"
elif [ -n "$shipname" ]; then
  echo "lookup: by ship name $shipname, voyage $shipno"
else
  echo "lookup: none given; query the page by hand"
fi

rc=0
if display_usable; then
  echo "The dialog opens on $DISPLAY; press 取得資料(G) or Alt+G once the result shows, or leave with 關 閉(X)."
  unset QT_QPA_PLATFORM
  (cd "$run" && ./tovrin-lookup) || rc=$?
  echo "tool exit code: $rc"
else
  echo "No usable display: running under Xvfb; Alt+G is pressed after the screenshot."
  rerun_under_xvfb "$run" "$shot" || rc=$?
fi

echo
echo "Section TovrinVesReg of $run/Tovrin.ini now holds:"
print_section "$run/Tovrin.ini" TovrinVesReg
exit "$rc"
