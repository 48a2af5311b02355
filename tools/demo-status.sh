#!/usr/bin/env bash
# An unattended clearance-status lookup against the replica pages.
#
# Puts a copy of the tool into a fresh run directory with a sample Tovrin.ini (Section
# TovrinStatus: import declaration "I", run mode "Auto", ShowOKBtn "N", no AppWay from the caller)
# and a settings.ini that points the status pages at the replica, runs it (offscreen when there is
# no display) and prints what it wrote into section TovrinStatus. The tool fills the page, reads
# all result rows across the grid's page turns, and ends by itself.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_APPNO (declaration number, default
# AA/14/001/00051: 51 rows, one page turn), TOVRIN_DEMO_LIMIT (seconds before giving up, default 120).
set -euo pipefail
me=demo-status
. "$(dirname "$0")/common.sh"

appno=${TOVRIN_DEMO_APPNO:-AA/14/001/00051}
limit=${TOVRIN_DEMO_LIMIT:-120}
case "$limit" in '' | *[!0-9]*) die "TOVRIN_DEMO_LIMIT must be a whole number of seconds" ;; esac
case "$appno" in *[$'\r\n']*) die "TOVRIN_DEMO_APPNO must be one line" ;; esac

new_run_dir status
start_replica "$run"

printf '[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\nAppNo=%s\r\n' \
  "$appno" >"$run/Tovrin.ini"
{
  echo '[Pages]'
  for page in GB301 GB307 GB309 GB321; do
    echo "$page=http://127.0.0.1:$port/APGQ/$page"
  done
} >"$run/settings.ini"

echo "run directory: $run"
echo "replica pages: http://127.0.0.1:$port/"
echo "lookup: IEType=I AppNo=$appno, run mode Auto, ShowOKBtn=N (the dialog ends by itself)"

if display_usable; then
  echo "The dialog opens on $DISPLAY and closes by itself when the result is read."
  unset QT_QPA_PLATFORM
else
  echo "No usable display: running offscreen."
  export QT_QPA_PLATFORM=offscreen
fi

start=$(date +%s%N)
rc=0
(cd "$run" && timeout "$limit" ./tovrin-lookup) 2>"$run/tool.err" || rc=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$rc" -ne 0 ]; then
  cat "$run/tool.err" >&2
  [ "$rc" -ne 124 ] || die "the tool did not end within $limit s"
fi
echo "tool exit code: $rc, after $elapsed ms"
echo
echo "Section TovrinStatus of $run/Tovrin.ini now holds:"
print_section "$run/Tovrin.ini" TovrinStatus
exit "$rc"
