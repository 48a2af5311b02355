#!/usr/bin/env bash
# Benchmark (not a test): a manifest Save of 1000 containers at DelayTime 1 against the replica.
#
# Runs the real tool under an X server of its own (Xvfb), waits until the query has shown the
# manifest, presses Alt+S as a user would and times the Save: from the key press until the
# exchange file has been written, and until the tool has ended. The design mandates a blocking
# pause of 450 ms after each of the 99 page turns of the 100 grid pages; the time beyond them is
# the overhead (goal: below 1 s). Checks the written container list against the replica's sample.
#
# Memory: the peak resident set (VmHWM) of the tool's own process, and, on the same X server
# right after it, that of Qt WebEngine alone (tovrin-engine-floor) showing the same query page
# with the same 1000 containers (its submitted form, the grid fetched after the load). The
# engine's helper processes (zygote, renderer) are counted in neither. Goal: the tool at most
# 50 MB above the floor. Both run with the X server's GL (Mesa's software rasterizer here): its
# libraries and buffers are in both figures alike, and make up most of what either process holds
# beyond the same engine shown offscreen.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_BENCH_WAIT (seconds from the window's
# appearance to Alt+S, default 14), TOVRIN_BENCH_RUNS (Saves, each followed by its floor, on an
# X server of its own; default 1, medians printed for more).
set -euo pipefail
me=bench-manifest
. "$(dirname "$0")/common.sh"

wait_s=${TOVRIN_BENCH_WAIT:-14}
case "$wait_s" in '' | *[!0-9]*) die "TOVRIN_BENCH_WAIT must be a whole number of seconds" ;; esac
runs=${TOVRIN_BENCH_RUNS:-1}
case "$runs" in '' | *[!0-9]* | 0) die "TOVRIN_BENCH_RUNS must be a whole number above 0" ;; esac
command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || die "needs xvfb-run and xdotool (tools/setup.sh)"
floor_exe=$build/tools/tovrin-engine-floor
[ -x "$floor_exe" ] || die "no $floor_exe (build the project first)"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# The process's peak resident set so far in kB, or nothing once it has gone.
peak_kb() { awk '/^VmHWM:/ { print $2 }' /proc/"$1"/status 2>/dev/null || true; }

# Inside Xvfb (second stage): runs the tool and times the Save, then the engine floor.
if [ "${1:-}" = "--under-xvfb" ]; then
  dir=$2 floor_url=$3
  cd "$dir"
  ./tovrin-lookup 2>"$dir/tool.err" &
  tool_pid=$!
  wait_for_window "$tool_pid"
  sleep "$wait_s"
  cp Tovrin.ini Tovrin.ini.before
  press_keys alt+s
  pressed=$(now_ms)
  written=""
  tool_kb=""
  # The high-water mark only grows: the last one read, at most 10 ms before the end, is the peak.
  while kill -0 "$tool_pid" 2>/dev/null; do
    kb=$(peak_kb "$tool_pid")
    [ -z "$kb" ] || tool_kb=$kb
    if [ -z "$written" ] && ! cmp -s Tovrin.ini Tovrin.ini.before; then
      written=$(now_ms)
    fi
    sleep 0.01
  done
  ended=$(now_ms)
  rc=0
  wait "$tool_pid" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "the tool ended with $rc"; }
  [ -n "$written" ] || written=$ended

  # The floor: the page's load, then 4 s more for the query it runs on load and the grid.
  "$floor_exe" --stay 4000 "$floor_url" 2>"$dir/floor.err" &
  floor_pid=$!
  floor_kb=""
  while kill -0 "$floor_pid" 2>/dev/null; do
    kb=$(peak_kb "$floor_pid")
    [ -z "$kb" ] || floor_kb=$kb
    sleep 0.01
  done
  rc=0
  wait "$floor_pid" || rc=$?
  [ "$rc" -eq 0 ] || { cat "$dir/floor.err" >&2; die "the engine floor ended with $rc"; }
  echo "$((written - pressed)) $((ended - pressed)) ${tool_kb:-0} ${floor_kb:-0}" >"$dir/result.txt"
  exit 0
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f MB", k / 1024 }'; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench-manifest.XXXXXX")
start_replica "$work"
base=http://127.0.0.1:$port
# The query page as the Save reads it: the replica page run with the submitted form, which
# queries on load.
floor_url="$base/DBQ/manifest/import2?submitQuery=1&submitted=1&q.myform1_tab1_vslRegNo=KHH2401&q.myform1_tab1_mftNo=M1000"
expected=$("$replica" --samples-json | python3 -c '
import json, sys
for s in json.load(sys.stdin)["manifest"]["samples"]:
    if s["vslRegNo"] == "KHH2401" and s["mftNo"] == "M1000":
        print(s["expected"]["Container"])')
echo "replica on port $port; work directory $work"

mandated=$((99 * 450))
: >"$work/results.txt"
for i in $(seq 1 "$runs"); do
  dir=$work/run.$i
  mkdir -p "$dir"
  cp "$exe" "$dir/tovrin-lookup"
  printf '[System]\r\nSection=TovrinMFT\r\nDelayTime=1\r\n\r\n[TovrinMFT]\r\nRegCode=KHH2401\r\nManifest=M1000\r\nSaveBtn=Y\r\nSaveMode=1\r\nGetContainer=Y\r\nAdvanceSave=N\r\n' \
    >"$dir/Tovrin.ini"
  printf '[Pages]\nManifestEntry=%s/DBQ/manifest\n\n[Exchange]\nEncoding=UTF-8\n' "$base" >"$dir/settings.ini"
  (
    unset QT_QPA_PLATFORM DISPLAY
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-xvfb "$dir" "$floor_url"
  )
  read -r write_ms end_ms tool_kb floor_kb <"$dir/result.txt"
  got=$(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^Container=//p' | tail -n 1)
  [ "$got" = "$expected" ] || die "run $i: the written container list differs from the replica's sample"
  echo "$write_ms $end_ms $tool_kb $floor_kb" >>"$work/results.txt"
  [ "$runs" -eq 1 ] || echo "run $i: written after $write_ms ms, ended after $end_ms ms; peak memory tool $(mb "$tool_kb"), engine floor $(mb "$floor_kb")"
done

col() { cut -d' ' -f"$1" "$work/results.txt" | median; }
write_ms=$(col 1) end_ms=$(col 2) tool_kb=$(col 3) floor_kb=$(col 4)
above_kb=$(awk '{ print $3 - $4 }' "$work/results.txt" | median)
goal=$([ "$above_kb" -le $((50 * 1024)) ] && echo "goal met" || echo "ABOVE THE GOAL")
[ "$runs" -eq 1 ] && of="" || of=" (medians of $runs runs)"

echo "1000 containers (100 grid pages), DelayTime 1, from Alt+S$of:"
echo "  written after   ${write_ms} ms"
echo "  tool ended after ${end_ms} ms"
echo "  mandated pauses ${mandated} ms (99 page turns x 450 ms)"
echo "  overhead        $((write_ms - mandated)) ms to the write-back (13 reads, 1000 row reads, the page checks,"
echo "                  the write), $((end_ms - mandated)) ms to the end of the tool (goal: below 1000 ms)"
echo "  peak memory     tool's main process $(mb "$tool_kb"); Qt WebEngine alone (tovrin-engine-floor) on the"
echo "                  same query page $(mb "$floor_kb"); the tool $(mb "$above_kb") above it (goal: at most 50 MB: $goal)"
echo "                  (resident high-water marks, VmHWM, helper processes not counted)"
echo "  written Container: 1000 entries, as the replica's sample"
