#!/usr/bin/env bash
# Benchmark (not a test): what keeping a failure's snapshot costs. Unattended clearance-status
# lookups on the replica's GB301, offscreen, each with the support trace on, in turns with
# snapshots kept (the default folder, here in the run's directory) and off ([Snapshots] Folder=):
#
# - note: the result area is gone (remove=queryResult): the failure is the line on stderr, and the
#   time is from the trace's "missing" line to the dialog's "close";
# - box: row 11 of a 25-row grid reads nothing (rowsPerPage=10&pagerRange=0): the failure is a box
#   that closes by itself after 5 s; the time is from the last step before the box (the failure)
#   to the box (what follows is the box's own 5 s, a coarse timer that varies by ±5%, the same
#   with snapshots or without);
# - success: AA/14/001/00051 found: the wall time of the whole run, and from the page's load to
#   the "close", where nothing may be added.
# With snapshots on, also the time from the trace's "failure" line to its "snapshot" line: the
# snapshot alone (the page's documents, the picture, the files), without the noise of the rest.
#
# Prints the median of each against the goal (under 300 ms added on a failing run, nothing on a
# successful one), the snapshot's size and whether it has a picture. Every run's written result is
# checked, and every run with snapshots on must leave exactly one snapshot when it failed and none
# when it did not.
#
# Environment: TOVRIN_BUILD_DIR (default: build); TOVRIN_BENCH_RUNS (default 5);
# TOVRIN_BENCH_BEFORE=<build dir>: also the success case with that build's tool, for what the
# run's in-memory trace costs.
set -euo pipefail
me=bench-snapshot
. "$(dirname "$0")/common.sh"

runs=${TOVRIN_BENCH_RUNS:-5}
before_exe=""
if [ -n "${TOVRIN_BENCH_BEFORE:-}" ]; then
  before_exe=$TOVRIN_BENCH_BEFORE/app/tovrin-lookup
  [ -x "$before_exe" ] || die "no executable at $before_exe"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench-snapshot.XXXXXX")
start_replica "$work"
export QT_QPA_PLATFORM=offscreen

# The time of a trace's first line of that kind (its first column, ms since the start).
at() { awk -v k="$2" '$2 == k { print $1; exit }' "$1"; }
# The time of the last line before the first box that is no part of keeping the snapshot.
before_box() { awk '$2 == "box" { print last; exit } $2 != "failure" && $2 != "snapshot" { last = $1 }' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# run_case CASE MODE N [EXE]: one lookup; appends its numbers to $work/CASE-MODE.txt.
run_case() {
  local name=$1 mode=$2 n=$3 tool=${4:-$exe}
  local dir=$work/$name-$mode-$n appno query snapshots
  mkdir -p "$dir"
  cp "$tool" "$dir/tovrin-lookup"
  case "$name" in
    note) appno=AA/14/001/00051 query='?remove=queryResult' ;;
    box) appno=AA/14/001/00025 query='?rowsPerPage=10&pagerRange=0' ;;
    success) appno=AA/14/001/00051 query='' ;;
  esac
  printf '[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\nAppNo=%s\r\n' \
    "$appno" >"$dir/Tovrin.ini"
  {
    printf '[Pages]\nGB301=http://127.0.0.1:%s/APGQ/GB301%s\n[Timing]\nPagerRetry=1\n[Trace]\nFile=trace.log\n' "$port" "$query"
    [ "$mode" = on ] || printf '[Snapshots]\nFolder=\n'
  } >"$dir/settings.ini"

  local start end rc=0
  start=$(date +%s%N)
  (cd "$dir" && XDG_STATE_HOME=$dir/state exec timeout 120 ./tovrin-lookup 2>"$dir/tool.err") || rc=$?
  end=$(date +%s%N)
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "$name $mode: the tool ended with $rc"; }

  local result
  result=$(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^ModalResult=//p' | tail -n 1)
  case "$name" in
    note) [ "$result" = 0 ] ;;
    box) [ "$result" = 2 ] ;;
    success) [ "$result" = 1 ] ;;
  esac || die "$name $mode: ModalResult=$result"
  snapshots=$({ find "$dir/state" -mindepth 3 -maxdepth 3 -type d 2>/dev/null || true; } | wc -l)
  local expected=0
  [ "$mode" = on ] && [ "$name" != success ] && expected=1
  [ "$snapshots" -eq "$expected" ] || die "$name $mode: $snapshots snapshots"

  local trace=$dir/trace.log close
  close=$(at "$trace" close)
  case "$name" in
    note) echo "$(( close - $(at "$trace" missing) ))" >>"$work/$name-$mode.txt" ;;
    box)
      local failed
      failed=$(before_box "$trace")
      echo "$(( $(at "$trace" box) - failed ))" >>"$work/$name-$mode.txt" ;;
    success) echo "$(( (end - start) / 1000000 )) $(( close - $(at "$trace" navigated) ))" >>"$work/$name-$mode.txt" ;;
  esac
  if [ "$snapshots" -eq 1 ]; then
    echo "$(( $(at "$trace" snapshot) - $(at "$trace" failure) ))" >>"$work/kept.txt"
    local folder
    folder=$(find "$dir/state" -mindepth 3 -maxdepth 3 -type d)
    echo "$(du -sk "$folder" | cut -f1) $([ -f "$folder/view.png" ] && echo picture || echo no-picture)" >"$work/$name-size.txt"
  fi
}

modes=(on off)
[ -n "$before_exe" ] && modes+=(before)
for n in $(seq 1 "$runs"); do
  for name in note box success; do
    for mode in "${modes[@]}"; do
      if [ "$mode" = before ]; then
        [ "$name" = success ] && run_case "$name" before "$n" "$before_exe"
      else
        run_case "$name" "$mode" "$n"
      fi
    done
  done
  echo "turn $n of $runs done" >&2
done

col() { awk -v c="$2" '{ print $c }' "$work/$1.txt" | median; }

echo "Snapshot cost, $runs runs each, medians in ms (offscreen, DelayTime 1):"
printf '%-44s %8s %8s %8s\n' "" "on" "off" "added"
note_on=$(col note-on 1) note_off=$(col note-off 1)
printf '%-44s %8s %8s %8s\n' "note: failure to the dialog's end" "$note_on" "$note_off" "$((note_on - note_off))"
box_on=$(col box-on 1) box_off=$(col box-off 1)
printf '%-44s %8s %8s %8s\n' "box: failure to the box" "$box_on" "$box_off" "$((box_on - box_off))"
s_on=$(col success-on 1) s_off=$(col success-off 1)
printf '%-44s %8s %8s %8s\n' "success: wall time" "$s_on" "$s_off" "$((s_on - s_off))"
l_on=$(col success-on 2) l_off=$(col success-off 2)
printf '%-44s %8s %8s %8s\n' "success: page load to the dialog's end" "$l_on" "$l_off" "$((l_on - l_off))"
if [ -n "$before_exe" ]; then
  printf '%-44s %8s %8s %8s\n' "success with the other build: wall time" "$(col success-before 1)" "" ""
  printf '%-44s %8s %8s %8s\n' "success with the other build: load to end" "$(col success-before 2)" "" ""
fi
printf '%-44s %8s\n' "the snapshot alone (failure to kept)" "$(col kept 1)"
for name in note box; do
  [ -f "$work/$name-size.txt" ] && read -r kb picture <"$work/$name-size.txt" && echo "$name snapshot: $kb kB on disk, $picture"
done
worst=$(( note_on - note_off > box_on - box_off ? note_on - note_off : box_on - box_off ))
if [ "$worst" -lt 300 ]; then
  echo "goal met: at most $worst ms added on a failing run (goal: under 300 ms)"
else
  echo "GOAL MISSED: $worst ms added on a failing run (goal: under 300 ms)"
fi
echo "runs kept in $work"
