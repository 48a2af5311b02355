#!/usr/bin/env bash
# An unattended clearance-status lookup against the replica pages.
#
# Starts the replica server, puts a copy of the tool into a fresh run directory with a sample
# Tovrin.ini (Section TovrinStatus: import declaration "I", run mode "Auto", ShowOKBtn "N", no
# AppWay from the caller) and a settings.ini that points the status pages at the replica, runs it
# (offscreen when there is no display) and prints what it wrote into section TovrinStatus.
# The tool fills the page, reads all result rows across the grid's page turns, and ends by itself.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_APPNO (declaration number, default
# AA/14/001/00051: 51 rows, one page turn), TOVRIN_DEMO_LIMIT (seconds before giving up, default 120).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVRIN_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
exe=$build/app/tovrin-lookup
replica=$build/replica/tovrin-replica
appno=${TOVRIN_DEMO_APPNO:-AA/14/001/00051}
limit=${TOVRIN_DEMO_LIMIT:-120}

die() { echo "demo-status: $*" >&2; exit 1; }
. "$root/tools/replica-server.sh"

[ -x "$exe" ] || die "no executable at $exe (run tools/setup.sh first)"
[ -x "$replica" ] || die "no replica server at $replica (run tools/setup.sh first)"
case "$limit" in '' | *[!0-9]*) die "TOVRIN_DEMO_LIMIT must be a whole number of seconds" ;; esac
case "$appno" in *[$'\r\n']*) die "TOVRIN_DEMO_APPNO must be one line" ;; esac

run=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-status.XXXXXX")
cp "$exe" "$run/tovrin-lookup"

# The replica server on a free port; it ends with this script.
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

# Qt WebEngine refuses its sandbox as root; only then is it switched off, for this run only.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

display_ok=false
if [ -n "${DISPLAY:-}" ]; then
  if command -v xdotool >/dev/null 2>&1; then
    xdotool getdisplaygeometry >/dev/null 2>&1 && display_ok=true
  else
    display_ok=true
  fi
fi
if $display_ok; then
  echo "The dialog opens on $DISPLAY and closes by itself when the result is read."
  unset QT_QPA_PLATFORM
else
  echo "No usable display: running offscreen."
  export QT_QPA_PLATFORM=offscreen
fi

start=$(date +%s%N)
rc=0
# The engine's start-up chatter goes to a log beside the results; shown only when something failed.
(cd "$run" && timeout "$limit" ./tovrin-lookup) 2>"$run/tool.err" || rc=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$rc" -ne 0 ]; then
  cat "$run/tool.err" >&2
  [ "$rc" -ne 124 ] || die "the tool did not end within $limit s"
fi
echo "tool exit code: $rc, after $elapsed ms"
echo
echo "Section TovrinStatus of $run/Tovrin.ini now holds:"
tr -d '\r' <"$run/Tovrin.ini" | awk '/^[ \t]*\[/ { on = (tolower($0) ~ /^[ \t]*\[tovrinstatus\]/); if (on) print; next } on { print "  " $0 }'
exit "$rc"
