#!/usr/bin/env bash
# Benchmark (not a test): the unattended GB301 status lookup of our tool in both timing modes
# ([Timing] Waits=design, the default, and Waits=ready) against the Playwright peer
# (../shared/bench/peer-status.js) on the same replica pages, pairs in turn.
#
# For the 100-row and the 1000-row sample it runs design, ready and the peer one after another,
# TOVRIN_BENCH_RUNS times (default 5), and prints per contender the median wall time, the designed
# waits and the overhead beyond them, the CPU time of the whole process tree (the browser's own
# processes included) and the peak memory (the largest process, and the tree), and the ratios to
# the peer. The engine floor (tools/engine-floor.cpp: Qt WebEngine alone starting, loading the same
# page and ending, nothing else) runs in the same turns; it is the part of the design-mode overhead
# that no change of ours can remove. Then one traced design-mode run per sample shows where the
# time beyond the waits goes. Every run's result is checked against the replica's sample table.
#
# The peer needs Debian's chromium and playwright-core from the npm registry; both are installed
# here when missing (playwright-core into build/bench-peer, beside a copy of the peer script).
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_BENCH_RUNS (default 5),
# TOVRIN_BENCH_SAMPLES (default "AA/14/001/00100 AA/14/001/01000"), TOVRIN_BENCH_PEER
# (the peer script, default ../shared/bench/peer-status.js beside the project).
set -euo pipefail
me=bench-timing
. "$(dirname "$0")/common.sh"

runs=${TOVRIN_BENCH_RUNS:-5}
read -r -a samples <<<"${TOVRIN_BENCH_SAMPLES:-AA/14/001/00100 AA/14/001/01000}"
peer_src=${TOVRIN_BENCH_PEER:-$root/../shared/bench/peer-status.js}
case "$runs" in '' | *[!0-9]*) die "TOVRIN_BENCH_RUNS must be a whole number" ;; esac

# ---- The peer's set-up ---------------------------------------------------------------------
[ -f "$peer_src" ] || die "no peer script at $peer_src"
command -v node >/dev/null 2>&1 || die "node is missing (Debian package nodejs)"
if ! command -v chromium >/dev/null 2>&1; then
  echo "Installing Debian's chromium for the peer..."
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi
peer_dir=$build/bench-peer
mkdir -p "$peer_dir"
cp "$peer_src" "$peer_dir/peer-status.js"
if [ ! -d "$peer_dir/node_modules/playwright-core" ]; then
  echo "Installing playwright-core for the peer..."
  (cd "$peer_dir" && npm install --silent --no-audit --no-fund playwright-core >/dev/null)
fi

floor_exe=$build/tools/tovrin-engine-floor
[ -x "$floor_exe" ] || die "no $floor_exe (build the project first)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench-timing.XXXXXX")
start_replica "$work"
export QT_QPA_PLATFORM=offscreen
url="http://127.0.0.1:$port/APGQ/GB301"
clk=$(getconf CLK_TCK)

# Samples the process tree under a pid every 100 ms until the pid is gone: the CPU time of every
# process seen (user + system, at its last sample), the largest resident set of one process, and
# the largest sum over the tree. Prints "cpu_ms max_process_kb max_tree_kb".
sample_tree() {
  perl -e '
    my ($root, $clk) = @ARGV;
    my (%cpu, $peakOne, $peakTree);
    my $page = 4;  # kB
    while (kill 0, $root) {
      my (%parent, %stat);
      opendir(my $d, "/proc") or last;
      for my $p (grep { /^\d+$/ } readdir $d) {
        open(my $f, "<", "/proc/$p/stat") or next;
        my $s = <$f>; close $f;
        next unless defined $s && $s =~ /^\d+ \(.*\) (.*)$/s;
        my @x = split / /, $1;   # x[0] is field 3 (state)
        $parent{$p} = $x[1];
        $stat{$p} = [$x[11] + $x[12], $x[21] * $page];
      }
      closedir $d;
      my %tree = ($root => 1);
      my $grew = 1;
      while ($grew) { $grew = 0; for my $p (keys %parent) { if (!$tree{$p} && $tree{$parent{$p}}) { $tree{$p} = 1; $grew = 1; } } }
      my $sum = 0;
      for my $p (keys %tree) {
        next unless $stat{$p};
        $cpu{$p} = $stat{$p}[0] if !defined $cpu{$p} || $stat{$p}[0] > $cpu{$p};
        $sum += $stat{$p}[1];
        $peakOne = $stat{$p}[1] if $stat{$p}[1] > ($peakOne // 0);
      }
      $peakTree = $sum if $sum > ($peakTree // 0);
      select(undef, undef, undef, 0.1);
    }
    my $ticks = 0; $ticks += $_ for values %cpu;
    printf "%d %d %d\n", $ticks * 1000 / $clk, $peakOne // 0, $peakTree // 0;
  ' "$1" "$clk"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# run_tool MODE APPNO [TRACE]: one lookup in a fresh directory; sets ms cpu one_kb tree_kb dir.
run_tool() {
  local mode=$1 appno=$2 traced=${3:-}
  dir=$(mktemp -d "$work/tool.XXXXXX")
  cp "$exe" "$dir/tovrin-lookup"
  printf '[System]\r\nSection=TovrinStatus\r\nDelayTime=1\r\n\r\n[TovrinStatus]\r\nSeaOrAir=1\r\nVCode=Auto\r\nOPMode=0\r\nShowOKBtn=N\r\nFromWhat=0\r\nIEType=I\r\nAppNo=%s\r\n' \
    "$appno" >"$dir/Tovrin.ini"
  {
    printf '[Pages]\nGB301=%s\n[Timing]\nWaits=%s\n' "$url" "$mode"
    [ -z "$traced" ] || printf '[Trace]\nFile=trace.log\n'
  } >"$dir/settings.ini"
  local start
  start=$(now_ms)
  echo "$start" >"$dir/launched"
  (cd "$dir" && exec timeout 300 ./tovrin-lookup 2>"$dir/tool.err") &
  local pid=$!
  sample_tree "$pid" >"$dir/tree" &
  local sampler=$!
  local rc=0
  wait "$pid" || rc=$?
  ms=$(( $(now_ms) - start ))
  echo "$(now_ms)" >"$dir/ended"
  wait "$sampler" || true
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "$mode $appno: the tool ended with $rc"; }
  read -r cpu one_kb tree_kb <"$dir/tree"
  local got
  got="$(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^AppWay=//p' | tail -n 1) $(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^RLDate=//p' | tail -n 1)"
  [ "$got" = "${expected[$appno]}" ] || die "$mode $appno wrote '$got', the replica expects '${expected[$appno]}'"
}

# run_peer APPNO: sets ms cpu one_kb tree_kb.
run_peer() {
  local appno=$1 start out
  out=$work/peer.out
  start=$(now_ms)
  (cd "$peer_dir" && exec timeout 300 node peer-status.js "$url" "$appno" >"$out" 2>"$work/peer.err") &
  local pid=$!
  sample_tree "$pid" >"$work/peer.tree" &
  local sampler=$!
  local rc=0
  wait "$pid" || rc=$?
  ms=$(( $(now_ms) - start ))
  wait "$sampler" || true
  [ "$rc" -eq 0 ] || { cat "$work/peer.err" >&2; die "peer $appno: ended with $rc"; }
  read -r cpu one_kb tree_kb <"$work/peer.tree"
  local got
  got=$(sed -n 's/.*"appWay":"\([^"]*\)","rl":"\([^"]*\)".*/\1 \2/p' "$out")
  [ "$got" = "${expected[$appno]}" ] || die "peer $appno found '$got', the replica expects '${expected[$appno]}'"
}

# run_floor: sets ms cpu one_kb tree_kb for the bare engine loading the lookup's page.
run_floor() {
  local start
  start=$(now_ms)
  (exec timeout 300 "$floor_exe" "$url" 2>"$work/floor.err") &
  local pid=$!
  sample_tree "$pid" >"$work/floor.tree" &
  local sampler=$!
  local rc=0
  wait "$pid" || rc=$?
  ms=$(( $(now_ms) - start ))
  wait "$sampler" || true
  [ "$rc" -eq 0 ] || { cat "$work/floor.err" >&2; die "the engine floor did not load $url"; }
  read -r cpu one_kb tree_kb <"$work/floor.tree"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A expected
while IFS='|' read -r _ _ key _ _ appway rldate _; do
  key=$(echo "$key" | tr -d '` ')
  appway=$(echo "$appway" | tr -d '` ')
  rldate=$(echo "$rldate" | tr -d '` ')
  case "$appway" in —*) appway="" ;; esac
  case "$rldate" in —*) rldate="" ;; esac
  [ -n "$key" ] && expected[$key]="$appway $rldate"
done < <("$replica" --samples-markdown | grep '^| GB301')

echo "replica on port $port; work directory $work; $runs runs of each, pairs in turn"
echo

# A first start reads the engines' libraries from disk; warm both up so that all runs start alike.
run_tool design AA/14/001/00000 >/dev/null
run_peer AA/14/001/00000 >/dev/null
run_floor >/dev/null

for appno in "${samples[@]}"; do
  [ -n "${expected[$appno]+x}" ] || die "no replica sample $appno"
  rows=$((10#${appno##*/}))
  pauses=$(( rows > 0 ? (rows - 1) / 50 : 0 ))
  waits=$(( 4000 + 1000 + pauses * 1000 ))
  : >"$work/design" ; : >"$work/ready" ; : >"$work/peer" ; : >"$work/floor"
  for i in $(seq 1 "$runs"); do
    run_tool design "$appno"; echo "$ms $cpu $one_kb $tree_kb" >>"$work/design"
    run_tool ready "$appno";  echo "$ms $cpu $one_kb $tree_kb" >>"$work/ready"
    run_peer "$appno";        echo "$ms $cpu $one_kb $tree_kb" >>"$work/peer"
    run_floor;                echo "$ms $cpu $one_kb $tree_kb" >>"$work/floor"
  done
  peer_ms=$(cut -d' ' -f1 "$work/peer" | median)
  echo "$appno ($rows rows, $pauses page turns), medians of $runs runs:"
  printf '  %-8s %9s %9s %9s %7s %9s %12s %11s\n' "" wall waits overhead "/peer" "tree CPU" "largest RSS" "tree RSS"
  for who in design ready peer floor; do
    w=$(cut -d' ' -f1 "$work/$who" | median)
    c=$(cut -d' ' -f2 "$work/$who" | median)
    one=$(cut -d' ' -f3 "$work/$who" | median)
    tr_=$(cut -d' ' -f4 "$work/$who" | median)
    designed=$waits
    [ "$who" = design ] || designed=0
    ratio=$(awk -v a="$w" -v b="$peer_ms" 'BEGIN { printf "%.2f", a / b }')
    printf '  %-8s %7d ms %6d ms %6d ms %7s %6d ms %9d MB %8d MB\n' "$who" "$w" "$designed" $((w - designed)) "$ratio" "$c" $((one / 1024)) $((tr_ / 1024))
    if [ "$who" = design ]; then design_overhead=$((w - designed)); fi
    if [ "$who" = floor ]; then floor_ms=$w; fi
  done
  echo "  (floor: Qt WebEngine alone starting, loading this page and ending)"
  echo "  design overhead above the engine floor: $((design_overhead - floor_ms)) ms"
  echo

  # Where the time beyond the designed waits goes, from one traced design-mode run.
  run_tool design "$appno" traced
  launched=$(cat "$dir/launched")
  ended=$(cat "$dir/ended")
  trace_epoch=$(sed -n 's/^ *[0-9]* start .* epoch-ms \([0-9]*\)$/\1/p' "$dir/trace.log" | head -n 1)
  awk -v launched="$launched" -v ended="$ended" -v t0="$trace_epoch" -v pauses="$pauses" '
    { t = $1 + 0 }
    $2 == "navigated" && !nav { nav = t }
    $2 == "script" && $3 == "step" && !fill { fill = t }
    $2 == "script" && $3 == "read" && $4 == "1" && !pager { pager = t }
    $2 == "completion" && $3 == "step" { query = t }
    $2 == "completion" && $3 == "read" && $4 == "1" { pagerDone = t }
    $2 == "completion" && $3 == "read" && $4 == "2" { lastRow = t }
    $2 == "write" && !write { write = t }
    $2 == "close" { close_ = t }
    END {
      if (!lastRow) lastRow = pagerDone
      printf "  where the time beyond the waits goes (traced design run, %d ms in all):\n", ended - launched
      printf "    %-44s %6d ms\n", "process start until the dispatch", t0 - launched
      printf "    %-44s %6d ms\n", "browser start and page load", nav
      printf "    %-44s %6d ms\n", "filling and query, beyond the 4000 ms wait", query - nav - 4000
      printf "    %-44s %6d ms\n", "pager read, beyond the 1000 ms extract tick", pagerDone - query - 1000
      printf "    %-44s %6d ms\n", "row reads and page turns, beyond the pauses", lastRow - pagerDone - pauses * 1000
      printf "    %-44s %6d ms\n", "interpretation and write-back", close_ - lastRow
      printf "    %-44s %6d ms\n", "closing and process end", ended - (t0 + close_)
    }' "$dir/trace.log"
  echo
done
