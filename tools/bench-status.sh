#!/usr/bin/env bash
# Benchmark (not a test): unattended clearance-status lookups against the replica at DelayTime 1.
#
# Runs the real tool twice, offscreen: a declaration whose grid is empty (the fixed cost: start,
# page load, the 4000 ms load wait, the 1000 ms extract tick) and one with 1000 rows (20 grid pages,
# 19 page turns with a 1000 ms pause each). Prints the total time of each run, the waits the
# design mandates, the time beyond them, and the peak memory: the tool process's maximum resident
# set (GNU time) and the whole process tree's (the tool with its browser processes), sampled from
# /proc. Checks that the 1000-row run wrote what the replica's sample table says, since its release
# date is on the very last row.
#
# Environment: TOVRIN_BUILD_DIR (default: build).
set -euo pipefail
me=bench-status
. "$(dirname "$0")/common.sh"

[ -x /usr/bin/time ] || die "GNU time is missing (Debian package 'time')"

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench.XXXXXX")
# The replica server on a free port; it ends with this script.
start_replica "$work"

export QT_QPA_PLATFORM=offscreen

# Every process below pid, pid included.
tree() {
  local pids=("$1") i=0 child
  while [ "$i" -lt "${#pids[@]}" ]; do
    for child in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do
      pids+=("$child")
    done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

# Samples the tree under pid every 50 ms until it is gone; prints the peak RSS and PSS sums in kB.
sample_tree() {
  local pid=$1 peak_rss=0 peak_pss=0 rss pss p
  while kill -0 "$pid" 2>/dev/null; do
    rss=0 pss=0
    for p in $(tree "$pid"); do
      read -r r s < <(awk '/^Rss:/ { r = $2 } /^Pss:/ { s = $2 } END { print r + 0, s + 0 }' /proc/"$p"/smaps_rollup 2>/dev/null || echo "0 0")
      rss=$((rss + r)) pss=$((pss + s))
    done
    [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
    [ "$pss" -gt "$peak_pss" ] && peak_pss=$pss
    sleep 0.05
  done
  echo "$peak_rss $peak_pss"
}

# run NAME APPNO: one unattended lookup in a fresh directory; sets ms, maxrss_kb, tree_rss_kb, tree_pss_kb, dir.
run_lookup() {
  local name=$1 appno=$2
  dir=$work/$name
  mkdir -p "$dir"
  cp "$exe" "$dir/tovrin-lookup"
  printf '[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\nAppNo=%s\r\n' \
    "$appno" >"$dir/Tovrin.ini"
  printf '[Pages]\nGB301=http://127.0.0.1:%s/APGQ/GB301\n' "$port" >"$dir/settings.ini"

  local start end
  start=$(date +%s%N)
  (cd "$dir" && exec /usr/bin/time -o "$dir/time.txt" -f '%M' timeout 300 ./tovrin-lookup 2>"$dir/tool.err") &
  local outer=$!
  sample_tree "$outer" >"$dir/tree.txt" &
  local sampler=$!
  local rc=0
  wait "$outer" || rc=$?
  end=$(date +%s%N)
  wait "$sampler" || true
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "$name: the tool ended with $rc"; }
  ms=$(( (end - start) / 1000000 ))
  maxrss_kb=$(tail -n 1 "$dir/time.txt")
  read -r tree_rss_kb tree_pss_kb <"$dir/tree.txt"
}

written() { tr -d '\r' <"$dir/Tovrin.ini" | sed -n "s/^$1=//p" | tail -n 1; }

mb() { awk -v k="$1" 'BEGIN { printf "%.0f MB", k / 1024 }'; }

echo "replica on port $port; work directory $work"
echo

# A first start reads the engine's libraries from disk; warm up so that both runs start alike.
run_lookup warmup AA/14/001/00000

run_lookup empty AA/14/001/00000
empty_ms=$ms
echo "0 rows    : total ${empty_ms} ms (mandated waits 4000 ms load + 1000 ms extract tick; no page turn)"
echo "            written AppWay='$(written AppWay)' RLDate='$(written RLDate)' ModalResult=$(written ModalResult)"

run_lookup rows1000 AA/14/001/01000
rows_ms=$ms
appway=$(written AppWay) rldate=$(written RLDate) code=$(written ModalResult)
expected=$("$replica" --samples-markdown | awk -F'|' '$3 ~ /`AA\/14\/001\/01000`/ { gsub(/[` ]/, "", $6); gsub(/[` ]/, "", $7); print $6 " " $7 }')
mandated=$((4000 + 19 * 1000))
echo "1000 rows : total ${rows_ms} ms"
echo "            mandated waits ${mandated} ms (4000 ms load wait + 19 page pauses of 1000 ms)"
echo "            beyond them    $((rows_ms - mandated)) ms (start-up, page load, the 1000 ms extract tick, 1000 reads, write-back)"
echo "            against the empty run: $((rows_ms - empty_ms)) ms more, of which 19000 ms are the pauses (the reads"
echo "            complete during the pauses; start-up varies by a few hundred ms between runs)"
echo "            peak memory: tool process $(mb "$maxrss_kb") RSS; with its browser processes $(mb "$tree_rss_kb") RSS, $(mb "$tree_pss_kb") PSS"
echo "            written AppWay='$appway' RLDate='$rldate' ModalResult=$code (replica expects: $expected)"
if [ "$appway $rldate" != "$expected" ] || [ "$code" != 1 ]; then
  die "the 1000-row lookup wrote a wrong result"
fi
