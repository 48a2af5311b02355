#!/usr/bin/env bash
# Benchmark (not a test): a manifest Save of 1000 containers at DelayTime 1 against the replica.
#
# Runs the real tool under an X server of its own (Xvfb), waits until the query has shown the
# manifest, presses Alt+S as a user would and times the Save: from the key press until the
# exchange file has been written, and until the tool has ended. The design mandates a blocking
# pause of 450 ms after each of the 99 page turns of the 100 grid pages; the time beyond them is
# the overhead (goal: below 1 s). Also prints the peak memory of the tool process (GNU time's
# maximum resident set; goal: below 150 MB), and checks the written container list against the
# replica's sample data.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_BENCH_WAIT (seconds from the window's
# appearance to Alt+S, default 14).
set -euo pipefail
me=bench-manifest
. "$(dirname "$0")/common.sh"

wait_s=${TOVRIN_BENCH_WAIT:-14}
case "$wait_s" in '' | *[!0-9]*) die "TOVRIN_BENCH_WAIT must be a whole number of seconds" ;; esac
[ -x /usr/bin/time ] || die "GNU time is missing (Debian package 'time')"
command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || die "needs xvfb-run and xdotool (tools/setup.sh)"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Inside Xvfb (second stage): runs the tool and times the Save.
if [ "${1:-}" = "--under-xvfb" ]; then
  dir=$2
  cd "$dir"
  /usr/bin/time -o "$dir/time.txt" -f '%M' ./tovrin-lookup 2>"$dir/tool.err" &
  outer=$!
  tool_pid=""
  for _ in $(seq 1 100); do
    tool_pid=$(cat /proc/"$outer"/task/*/children 2>/dev/null | awk '{ print $1 }' | head -n 1 || true)
    [ -n "$tool_pid" ] && break
    sleep 0.05
  done
  [ -n "$tool_pid" ] || die "the tool did not start"
  wait_for_window "$tool_pid"
  sleep "$wait_s"
  cp Tovrin.ini Tovrin.ini.before
  press_keys alt+s
  pressed=$(now_ms)
  written=""
  while kill -0 "$tool_pid" 2>/dev/null; do
    if [ -z "$written" ] && ! cmp -s Tovrin.ini Tovrin.ini.before; then
      written=$(now_ms)
    fi
    sleep 0.01
  done
  ended=$(now_ms)
  rc=0
  wait "$outer" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "the tool ended with $rc"; }
  [ -n "$written" ] || written=$ended
  echo "$((written - pressed)) $((ended - pressed)) $(tail -n 1 "$dir/time.txt")" >"$dir/result.txt"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench-manifest.XXXXXX")
start_replica "$work"
dir=$work/run
mkdir -p "$dir"
cp "$exe" "$dir/tovrin-lookup"
printf '[System]\r\nSection=TovrinMFT\r\nDelayTime=1\r\n\r\n[TovrinMFT]\r\nRegCode=KHH2401\r\nManifest=M1000\r\nSaveBtn=Y\r\nSaveMode=1\r\nGetContainer=Y\r\nAdvanceSave=N\r\n' \
  >"$dir/Tovrin.ini"
printf '[Pages]\nManifestEntry=http://127.0.0.1:%s/DBQ/manifest\n\n[Exchange]\nEncoding=UTF-8\n' "$port" >"$dir/settings.ini"

echo "replica on port $port; work directory $work"
unset QT_QPA_PLATFORM DISPLAY
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-xvfb "$dir"
read -r write_ms end_ms maxrss_kb <"$dir/result.txt"

mandated=$((99 * 450))
expected=$("$replica" --samples-json | python3 -c '
import json, sys
for s in json.load(sys.stdin)["manifest"]["samples"]:
    if s["vslRegNo"] == "KHH2401" and s["mftNo"] == "M1000":
        print(s["expected"]["Container"])')
got=$(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^Container=//p' | tail -n 1)

echo "1000 containers (100 grid pages), DelayTime 1, from Alt+S:"
echo "  written after   ${write_ms} ms"
echo "  tool ended after ${end_ms} ms"
echo "  mandated pauses ${mandated} ms (99 page turns x 450 ms)"
echo "  overhead        $((write_ms - mandated)) ms to the write-back (13 reads, 1000 row reads, the page checks,"
echo "                  the write), $((end_ms - mandated)) ms to the end of the tool (goal: below 1000 ms)"
echo "  peak memory     $(awk -v k="$maxrss_kb" 'BEGIN { printf "%.0f MB", k / 1024 }') RSS of the tool process (goal: below 150 MB)"
if [ "$got" != "$expected" ]; then
  die "the written container list differs from the replica's sample"
fi
echo "  written Container: 1000 entries, as the replica's sample"
