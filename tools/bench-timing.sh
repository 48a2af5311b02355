#!/usr/bin/env bash
# Benchmark (not a test): the time each lookup of our tool takes beyond its designed waits, in both
# timing modes ([Timing] Waits=design, the default, and Waits=ready), against the bare engine's
# floor for that lookup, on the replica pages, pairs in turn.
#
# The floor (tools/lookup-floor.cpp, tovrin-lookup-floor) is Qt WebEngine alone replaying the
# lookup's own page sequence (tools/floor/<lookup>.seq, recorded from the tool's support trace by
# tools/record-floor-sequences.sh): the same navigations (the manifest's entry page and the query
# page its link opens, the company's form and its result page), the lookup's scripts back to back
# with no waits of its own, and waits only for the page itself: a load, the answer to its query,
# a grid showing the turned page. It ends once every script has answered and the answers are
# those the recording saw (the replica's sample), or fails. So the floor holds the engine's start,
# the pages and their answers, and nothing that the tool's code adds. Each lookup has its own (the
# status samples of 100 and 1000 rows each theirs). Every turn runs each contender once (every
# other turn in the reverse order) and then that floor, so a machine that gets busier or quieter
# moves them all alike. The floor's own line says how much of it was spent waiting for the page's
# answers (in design mode the tool waits for those inside its designed waits).
#
# What is measured, per run:
#   wall      from the start of the process until it has ended.
#   waits     the designed waits in that mode (DelayTime 1). Design mode: the status lookup's 4000 ms
#             before the filling, 1000 ms before the pager read and 1000 ms per page turn; GB319's
#             3800 ms before the filling; the manifest's 3800 ms before the query link, 3300 ms
#             before the filling and 450 ms per container page turn (25 containers: two turns);
#             the vessel lookup's 3900 ms before the filling (a search by ship name and voyage);
#             the company lookup's 600 ms before the cell reads (the first of the two reads that
#             must agree is taken inside it). The 1 ms filling ticks count as 0
#             (the step timer's 16 ms resolution stays in the overhead). Ready mode: 0, since each
#             wait ends when the page is ready, except the company's 100 ms between the two reads
#             whose values must agree (a rule of this build's, not a wait for the page; a build
#             from before it: 0).
#   user      (attended lookups only) the time the bench, as the user, took to react: for every
#             key or click, from the trace line that showed the tool ready for it until the key
#             arrived. Arrived: the first trace line the key caused, or the moment xdotool had
#             sent it (returned) when that was earlier; the tool's own handling of the key thus
#             stays in the overhead, the bench's watching, window look-up and xdotool start do not.
#                         ready for the user at             key or click     its first trace line
#               gb319     "completion query:"               Alt+X            "close"
#               manifest  "completion query:"               Alt+S            "script read" (the first)
#               vessel    "completion query:"               Alt+G            "script read" (the first)
#               company   "completion fill the number:"     Return on the page (its number field has the focus;
#                                                           a build from before that: Tab Tab Tab Tab Return)
#                                                                            "content" (result page)
#                         "values" (every cell read, 確 定 enabled)
#                                                           click on 確 定    "write"
#             The company's query keys have no trace line of their own: the result page's
#             "content" line follows the page's request, so that request's time counts as the
#             user's when it came before xdotool returned.
#             The trace has no line for a page's answer to its own query (manifest, vessel: the
#             page fetches it). A key that came before it is answered by the tool with a message
#             box; the bench then dismisses the box and presses again, as a user would, and the
#             time until that repeat counts as the user's (shown as "early" presses).
#   overhead  wall - waits - user.
#   above floor: each run's overhead less its lookup's floor of the same turn; the tables show medians.
# For the attended lookups the overhead is also split, from the trace, into: process start until
# the dispatch (the trace's start); browser start and the first page's load ("navigated"); the
# steps until the user's last key, less the waits and the user's time; from that key until
# "close", less the waits after it (the manifest's page turns); closing and process end.
# The goal: at most 100 ms above the lookup's own floor, in both modes.
#
# Lookups (TOVRIN_BENCH_LOOKUPS, default all five):
#   status    unattended GB301 status lookup of 100 and 1000 rows (TOVRIN_BENCH_SAMPLES), offscreen,
#             also against the Playwright peer (../shared/bench/peer-status.js; needs Debian's
#             chromium and playwright-core from npm, installed here when missing into
#             build/bench-peer), with the CPU time of the process tree, peak memory and, from one
#             traced design-mode run per sample, where the time beyond the waits goes.
#   gb319     air waybill flow 297-12345675 / TPE12345678: filled, queried; the user leaves with Alt+X.
#   manifest  manifest KHH2401 / M0025 (25 containers, three grid pages): filled, queried; the user
#             presses Save (Alt+S); the tool reads values and containers and ends.
#   vessel    vessel call by ship name 立榮"海峽"輪 UNI STRAIT and voyage 2406N: filled, queried; the user presses
#             取得資料 (Alt+G).
#   company   company 90000015: the number is filled; the user starts the page's query, then
#             presses 確 定.
# The attended four run under an X server of their own (xvfb-run, with openbox when installed),
# the tool and its floor as X clients there, every run with the support trace on ([Trace] File=),
# which the bench watches. Every run's written result is checked against the replica's samples
# (gb319 writes nothing: its exchange file must stay as it was and the trace must show the query).
# The bench relies on these trace lines: "start ... epoch-ms N", "completion <step name>:",
# "completion read", "script read", "navigated", "content", "values", "write", "box", "close".
# A build from before steps were named in the trace says "completion step N " instead: each wait
# takes either ("A|B": the first line that begins with one of them).
#
# Before and after: TOVRIN_BENCH_BEFORE=<build dir of another build> (absolute, or relative to
# the project) adds that build's tool in both modes as contenders in the same turns ("before
# design", "before ready"), checked alike, and prints the difference of the median overheads.
#
# The floors' sequences: tools/floor/status-AA-14-001-00100.seq (a status sample's number with
# "/" as "-"), gb319.seq, manifest.seq, vessel.seq, company.seq. They hold the lookup's scripts as
# the trace showed them and what each answered; the page must answer the same or the floor fails.
# The company's query, which the bench starts with a key (Return), the floor starts
# with the same keys sent into its page, with no user's time taken off. After a change of the
# lookups' scripts or pages, record them again: tools/record-floor-sequences.sh, which runs this
# script with TOVRIN_BENCH_RECORD=<directory>: one traced design-mode run of each lookup, as the
# bench runs it, its trace kept there as <name>.trace, nothing timed.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_BENCH_RUNS (default 5),
# TOVRIN_BENCH_LOOKUPS (default "status gb319 manifest vessel company"), TOVRIN_BENCH_SAMPLES (the
# status samples, default "AA/14/001/00100 AA/14/001/01000"), TOVRIN_BENCH_PEER (the peer script,
# default ../shared/bench/peer-status.js beside the project), TOVRIN_BENCH_BEFORE (see above),
# TOVRIN_BENCH_FLOORS (the sequences' directory, default tools/floor), TOVRIN_BENCH_RECORD (above).
set -euo pipefail
me=bench-timing
. "$(dirname "$0")/common.sh"

runs=${TOVRIN_BENCH_RUNS:-5}
read -r -a samples <<<"${TOVRIN_BENCH_SAMPLES:-AA/14/001/00100 AA/14/001/01000}"
read -r -a lookups <<<"${TOVRIN_BENCH_LOOKUPS:-status gb319 manifest vessel company}"
peer_src=${TOVRIN_BENCH_PEER:-$root/../shared/bench/peer-status.js}
before=${TOVRIN_BENCH_BEFORE:-}
floors=${TOVRIN_BENCH_FLOORS:-$root/tools/floor}
record=${TOVRIN_BENCH_RECORD:-}
case "$runs" in '' | *[!0-9]* | 0) die "TOVRIN_BENCH_RUNS must be a whole number above 0" ;; esac
[ ${#lookups[@]} -gt 0 ] || die "TOVRIN_BENCH_LOOKUPS names no lookup"
attended=0
for l in "${lookups[@]}"; do
  case "$l" in
    status) ;;
    gb319 | manifest | vessel | company) attended=1 ;;
    *) die "unknown lookup '$l' in TOVRIN_BENCH_LOOKUPS (status gb319 manifest vessel company)" ;;
  esac
done
selected() { case " ${lookups[*]} " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

before_exe=""
if [ -n "$before" ]; then
  case "$before" in /*) ;; *) before=$root/$before ;; esac
  before_exe=$before/app/tovrin-lookup
  [ -x "$before_exe" ] || die "no executable at $before_exe (TOVRIN_BENCH_BEFORE names a build directory)"
fi
# floor_seq NAME: the sequence file of a lookup's floor (a status sample: status-AA-14-001-00100).
floor_seq() { echo "$floors/${1//\//-}.seq"; }
if [ -n "$record" ]; then
  case "$record" in /*) ;; *) record=$root/$record ;; esac
  mkdir -p "$record"
  runs=1
else
  floor_exe=$build/tools/tovrin-lookup-floor
  [ -x "$floor_exe" ] || die "no $floor_exe (build the project first)"
  for l in "${lookups[@]}"; do
    if [ "$l" = status ]; then names=("${samples[@]/#/status-}"); else names=("$l"); fi
    for n in "${names[@]}"; do
      [ -f "$(floor_seq "$n")" ] || die "no floor sequence $(floor_seq "$n") (tools/record-floor-sequences.sh records it)"
    done
  done
fi

# The attended lookups need a display of their own; the whole bench then runs there.
if [ "$attended" -eq 1 ] && [ "${1:-}" != "--under-xvfb" ]; then
  command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 ||
    die "the attended lookups need xvfb-run and xdotool (tools/setup.sh)"
  rerun_under_xvfb
  exit 0
fi

# Contenders: our build in both modes, and the other build's when asked for.
contenders=(design ready)
[ -z "$before_exe" ] || contenders+=(bdesign bready)
label() { case "$1" in bdesign) echo "before design" ;; bready) echo "before ready" ;; *) echo "$1" ;; esac; }
mode_of() { case "$1" in bdesign | design) echo design ;; *) echo ready ;; esac; }
# The contenders of turn N: every other turn the other way round, so that none always runs first.
turn_order() {
  if [ $(($1 % 2)) -eq 1 ]; then printf '%s\n' "${contenders[@]}"; else printf '%s\n' "${contenders[@]}" | tac; fi
}
exe_of() { case "$1" in bdesign | bready) echo "$before_exe" ;; *) echo "$exe" ;; esac; }

# Milliseconds since the epoch, without starting a process for it.
now_ms() { local t=${EPOCHREALTIME//[!0-9]/}; echo $((t / 1000)); }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# goal_mark CONTENDER MS: the goal, at most 100 ms above the floor, in either mode.
goal_mark() {
  if [ "$2" -le 100 ]; then echo "goal at most 100 ms: met"
  else echo "goal at most 100 ms: not met"; fi
}

# Per mode, the median overhead of this build less the build before it: this build's results
# sit in PREFIX<mode>SUFFIX, the earlier build's in PREFIXb<mode>SUFFIX, the overhead in FIELD.
after_less_before() {
  local field=$1 prefix=$2 suffix=$3 mode now prev
  for mode in design ready; do
    now=$(cut -d' ' -f"$field" "$prefix$mode$suffix" | median)
    prev=$(cut -d' ' -f"$field" "${prefix}b$mode$suffix" | median)
    printf '  %s overhead, after less before: %+d ms\n' "$mode" $((now - prev))
  done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench-timing.XXXXXX")
start_replica "$work"
# An early press's box is a failure that keeps a snapshot: in the bench's directory, not the user's.
export XDG_STATE_HOME=$work/state
wm_pid=""
[ "$attended" -eq 0 ] || start_window_manager
tool_pid=""
watchdog=""
cleanup() {
  for p in "$tool_pid" "$watchdog" "${wm_pid:-}" "$replica_pid"; do
    [ -z "$p" ] || kill "$p" 2>/dev/null || true
  done
}
trap cleanup EXIT
base="http://127.0.0.1:$port"
summary=$work/summary
: >"$summary"

echo "replica on port $port; work directory $work; $runs runs of each, pairs in turn"
[ -z "$before_exe" ] || echo "before: $before_exe"
echo

# ================================================================================================
# The status lookup: unattended, offscreen, also against the Playwright peer.
# ================================================================================================

status_setup() {
  [ -f "$peer_src" ] || die "no peer script at $peer_src"
  command -v node >/dev/null 2>&1 || die "node is missing (Debian package nodejs)"
  if ! command -v chromium >/dev/null 2>&1; then
    echo "Installing Debian's chromium for the peer..."
    local sudo=""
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
}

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

# run_tool MODE APPNO [TRACE [EXE]]: one status lookup in a fresh directory; sets ms cpu one_kb
# tree_kb dir.
run_tool() {
  local mode=$1 appno=$2 traced=${3:-} tool=${4:-$exe}
  dir=$(mktemp -d "$work/tool.XXXXXX")
  cp "$tool" "$dir/tovrin-lookup"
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
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "$mode $appno ($tool): the tool ended with $rc"; }
  read -r cpu one_kb tree_kb <"$dir/tree"
  local got
  got="$(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^AppWay=//p' | tail -n 1) $(tr -d '\r' <"$dir/Tovrin.ini" | sed -n 's/^RLDate=//p' | tail -n 1)"
  [ "$got" = "${expected[$appno]}" ] || die "$mode $appno ($tool) wrote '$got', the replica expects '${expected[$appno]}'"
  rm -f "$dir/tovrin-lookup" # the run directory stays for a look; the copy of the tool need not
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

# run_floor APPNO: the bare engine replaying the sample's page sequence; sets ms cpu one_kb tree_kb
# answers (the floor's time spent waiting for the page's answers).
run_floor() {
  local start seq
  seq=$(floor_seq "status-$1")
  start=$(now_ms)
  (exec timeout 300 "$floor_exe" "$base" "$seq" 2>"$work/floor.err") &
  local pid=$!
  sample_tree "$pid" >"$work/floor.tree" &
  local sampler=$!
  local rc=0
  wait "$pid" || rc=$?
  ms=$(( $(now_ms) - start ))
  wait "$sampler" || true
  [ "$rc" -eq 0 ] || { cat "$work/floor.err" >&2; die "the floor of status $1 failed ($seq)"; }
  read -r cpu one_kb tree_kb <"$work/floor.tree"
  floor_answers
}

# floor_answers: from the floor's last line, the time it waited for the page's answers; sets answers.
floor_answers() {
  answers=$(sed -n 's/.* \([0-9][0-9]*\) ms of it waiting for the page.s answers.*/\1/p' "$work/floor.err" | tail -n 1)
  [ -n "$answers" ] || answers=0
}

# The GB301 samples' expected AppWay and RLDate, from the replica; sets expected.
status_expectations() {
  declare -g -A expected
  local key appway rldate
  while IFS='|' read -r _ _ key _ _ appway rldate _; do
    key=$(echo "$key" | tr -d '` ')
    appway=$(echo "$appway" | tr -d '` ')
    rldate=$(echo "$rldate" | tr -d '` ')
    case "$appway" in —*) appway="" ;; esac
    case "$rldate" in —*) rldate="" ;; esac
    [ -n "$key" ] && expected[$key]="$appway $rldate"
  done < <("$replica" --samples-markdown | grep '^| GB301')
}

# Recording (TOVRIN_BENCH_RECORD): one traced design-mode run of each sample, its trace kept.
record_status() {
  export QT_QPA_PLATFORM=offscreen
  url="$base/APGQ/GB301"
  status_expectations
  local appno
  for appno in "${samples[@]}"; do
    [ -n "${expected[$appno]+x}" ] || die "no replica sample $appno"
    run_tool design "$appno" traced
    cp "$dir/trace.log" "$record/status-${appno//\//-}.trace"
    echo "recorded status $appno: $record/status-${appno//\//-}.trace"
  done
  unset QT_QPA_PLATFORM
}

bench_status() {
  status_setup
  export QT_QPA_PLATFORM=offscreen
  url="$base/APGQ/GB301"
  status_expectations

  # A first start reads the engines' libraries from disk; warm them up so that all runs start alike.
  run_tool design AA/14/001/00000 >/dev/null
  run_peer AA/14/001/00000 >/dev/null
  run_floor "${samples[0]}" >/dev/null

  local appno rows pauses waits i who
  for appno in "${samples[@]}"; do
    [ -n "${expected[$appno]+x}" ] || die "no replica sample $appno"
    rows=$((10#${appno##*/}))
    pauses=$(( rows > 0 ? (rows - 1) / 50 : 0 ))
    waits=$(( 4000 + 1000 + pauses * 1000 ))
    for who in "${contenders[@]}" peer floor; do : >"$work/status.$who"; done
    for i in $(seq 1 "$runs"); do
      for who in $(turn_order "$i"); do
        run_tool "$(mode_of "$who")" "$appno" "" "$(exe_of "$who")"
        echo "$ms $cpu $one_kb $tree_kb" >>"$work/status.$who"
      done
      run_peer "$appno"; echo "$ms $cpu $one_kb $tree_kb" >>"$work/status.peer"
      run_floor "$appno"; echo "$ms $cpu $one_kb $tree_kb $answers" >>"$work/status.floor"
    done
    local peer_ms floor_ms floor_answers w c one tr_ designed ratio above
    peer_ms=$(cut -d' ' -f1 "$work/status.peer" | median)
    floor_ms=$(cut -d' ' -f1 "$work/status.floor" | median)
    floor_answers=$(cut -d' ' -f5 "$work/status.floor" | median)
    echo "status $appno ($rows rows, $pauses page turns), offscreen, medians of $runs runs:"
    printf '  %-14s %9s %9s %9s %7s %9s %12s %11s\n' "" wall waits overhead "/peer" "tree CPU" "largest RSS" "tree RSS"
    for who in "${contenders[@]}" peer floor; do
      w=$(cut -d' ' -f1 "$work/status.$who" | median)
      c=$(cut -d' ' -f2 "$work/status.$who" | median)
      one=$(cut -d' ' -f3 "$work/status.$who" | median)
      tr_=$(cut -d' ' -f4 "$work/status.$who" | median)
      case "$who" in design | bdesign) designed=$waits ;; *) designed=0 ;; esac
      ratio=$(awk -v a="$w" -v b="$peer_ms" 'BEGIN { printf "%.2f", a / b }')
      printf '  %-14s %7d ms %6d ms %6d ms %7s %6d ms %9d MB %8d MB\n' "$(label "$who")" "$w" "$designed" $((w - designed)) \
        "$ratio" "$c" $((one / 1024)) $((tr_ / 1024))
    done
    echo "  (floor: Qt WebEngine alone replaying this sample's pages, $(basename "$(floor_seq "status-$appno")"),"
    echo "  $floor_answers ms of it waiting for the page's answers)"
    for who in "${contenders[@]}"; do
      case "$who" in design | bdesign) designed=$waits ;; *) designed=0 ;; esac
      # Each run's overhead less the floor of its turn.
      above=$(paste -d' ' <(cut -d' ' -f1 "$work/status.$who") <(cut -d' ' -f1 "$work/status.floor") |
        awk -v d="$designed" '{ print $1 - d - $2 }' | median)
      printf '  %-14s overhead above its floor: %+6d ms  %s\n' "$(label "$who")" "$above" "$(goal_mark "$who" "$above")"
      printf '  %-22s %-14s %+7d ms  %s\n' "status $rows rows" "$(label "$who")" "$above" "$(goal_mark "$who" "$above")" >>"$summary"
    done
    printf '  %-22s %-14s %7d ms  (%d ms of it waiting for the page)\n' "status $rows rows" floor "$floor_ms" "$floor_answers" >>"$summary"
    [ -z "$before_exe" ] || after_less_before 1 "$work/status." ""
    echo

    # Where the time beyond the designed waits goes, from one traced design-mode run.
    run_tool design "$appno" traced
    local launched ended trace_epoch
    launched=$(cat "$dir/launched")
    ended=$(cat "$dir/ended")
    trace_epoch=$(sed -n 's/^ *[0-9]* start .* epoch-ms \([0-9]*\)$/\1/p' "$dir/trace.log" | head -n 1)
    awk -v launched="$launched" -v ended="$ended" -v t0="$trace_epoch" -v pauses="$pauses" '
      { t = $1 + 0 }
      $2 == "navigated" && !nav { nav = t }
      $2 == "script" && ($3 == "step" || $3 == "fill") && !fill { fill = t }
      $2 == "completion" && ($3 == "step" || $3 == "query:") { query = t }
      # After the query: the first read answered is the pager, the last one the last row.
      $2 == "completion" && $3 == "read" && query && !pagerDone { pagerDone = t; next }
      $2 == "completion" && $3 == "read" && pagerDone { lastRow = t }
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
  unset QT_QPA_PLATFORM
}

# ================================================================================================
# The attended lookups: under Xvfb, the bench acting as the user on the trace's word.
# ================================================================================================

# Watches a run's trace: FILE PID LIMIT_S OFFSET PATTERN [COUNT]. Reads what has been added every
# 5 ms and looks at the lines that end past byte OFFSET for the COUNT-th (default first) whose kind and text begin with
# PATTERN. Prints "ok EPOCH_MS END_OFFSET TEXT" for it, "box EPOCH_MS END_OFFSET TEXT" when a
# message box came first, "gone" when the process ended first, "timeout" after LIMIT_S seconds.
# shellcheck disable=SC2016
watch_pl='
  use strict; use warnings; use Time::HiRes qw(time sleep);
  my ($file, $pid, $limit, $offset, $pattern, $count) = @ARGV;
  $count ||= 1;
  my $deadline = time + $limit;
  sub alive { return 0 unless kill 0, $pid; open(my $s, "<", "/proc/$pid/stat") or return 0;
              my $l = <$s> // ""; return $l !~ /^\d+ \(.*\) Z /s; }
  my ($f, $buf, $pos, $epoch, $n) = (undef, "", 0, 0, 0);
  while (1) {
    my $running = alive();   # before the look, so that a last line written before the end is seen
    open($f, "<:raw", $file) or undef $f unless $f;
    if ($f) {
      while (sysread($f, my $chunk, 65536)) { $buf .= $chunk; }
      while ($buf =~ s/\A([^\n]*\n)//) {
        my $line = $1;
        $pos += length $line;
        my ($ms, $kind, $text) = $line =~ /^\s*(\d+) (\S+) *(.*?)\r?\n\z/ or next;
        if ($kind eq "start" && $text =~ /epoch-ms (\d+)/) { $epoch = $1; next; }
        next if $pos <= $offset;
        if ($kind eq "box") { print "box ", $epoch + $ms, " $pos $text\n"; exit 0; }
        if ((grep { index("$kind $text", $_) == 0 } split(/\|/, $pattern)) && ++$n >= $count) {
          print "ok ", $epoch + $ms, " $pos $text\n"; exit 0;
        }
      }
    }
    if (!$running) { print "gone\n"; exit 0; }
    if (time > $deadline) { print "timeout\n"; exit 0; }
    sleep 0.005;
  }
'

# await PATTERN [COUNT]: the run's trace from offset toff on, up to 90 s; sets at (epoch ms of the
# line), toff and text. Returns 1 when a message box came first (at, toff and text are the box's).
await() {
  local out
  out=$(perl -e "$watch_pl" "$dir/trace.log" "$tool_pid" 90 "$toff" "$1" "${2:-1}")
  case "$out" in
    ok\ *) read -r _ at toff text <<<"$out"; echo "$at trace $text" >>"$dir/user.log"; return 0 ;;
    box\ *) read -r _ at toff text <<<"$out"; echo "$at box $text" >>"$dir/user.log"; return 1 ;;
    gone) cat "$dir/tool.err" >&2; die "$run_name: the tool ended before its trace showed '$1'" ;;
    *) die "$run_name: no '$1' in the trace ($dir/trace.log) within 90 s" ;;
  esac
}

# tool_window: the first visible window of the tool (the first page shown can give the dialog a
# new native window, so it is looked up each time).
tool_window() {
  local w
  w=$(xdotool search --onlyvisible --pid "$tool_pid" 2>/dev/null | head -n 1 || true)
  [ -n "$w" ] || die "$run_name: the tool shows no window"
  echo "$w"
}

# send_keys KEYS...: to the tool's window, as xdotool names them; sets sent.
send_keys() {
  local focus=windowfocus w
  [ -z "${wm_pid:-}" ] || focus=windowactivate
  w=$(tool_window)
  xdotool "$focus" --sync "$w" key --clearmodifiers "$@" >/dev/null 2>&1 ||
    die "$run_name: could not type $* into the tool's window"
  sent=$(now_ms)
  echo "$sent sent $*" >>"$dir/user.log"
}

# click_ok: the company dialog's "確 定", the left one of the two buttons at the bottom right; sets sent.
click_ok() {
  local WINDOW="" WIDTH HEIGHT X Y SCREEN
  eval "$(xdotool getwindowgeometry --shell "$(tool_window)" 2>/dev/null)"
  [ -n "$WINDOW" ] || die "$run_name: no geometry for the tool's window"
  xdotool mousemove --window "$WINDOW" $((WIDTH - 134)) $((HEIGHT - 18)) click 1 >/dev/null 2>&1 ||
    die "$run_name: could not click 確 定"
  sent=$(now_ms)
  echo "$sent sent click on 確 定" >>"$dir/user.log"
}

# dismiss_box KNOWN: the message box is the tool's visible window not among KNOWN (the trace names
# the box before it shows): OK by Return once it is up, then wait until it has gone.
dismiss_box() {
  local known=" $1 " box="" w focus=windowfocus
  [ -z "${wm_pid:-}" ] || focus=windowactivate
  for _ in $(seq 1 200); do
    for w in $(xdotool search --onlyvisible --pid "$tool_pid" 2>/dev/null); do
      case "$known" in *" $w "*) ;; *) box=$w ;; esac
    done
    [ -z "$box" ] || break
    sleep 0.05
  done
  [ -n "$box" ] || die "$run_name: the trace names a message box ($text), but none shows"
  xdotool "$focus" --sync "$box" key --clearmodifiers Return >/dev/null 2>&1 || true
  for _ in $(seq 1 200); do
    xdotool search --onlyvisible --pid "$tool_pid" 2>/dev/null | grep -qx "$box" || return 0
    sleep 0.05
  done
  die "$run_name: the message box ($text) did not close"
}

# arrived EFFECT: the moment the key just sent arrived: the trace line it caused (EFFECT), or the
# moment xdotool returned if that was earlier; sets arrival.
arrived() {
  await "$1" || die "$run_name: message box after the user's $2: $text"
  arrival=$(( at < sent ? at : sent ))
}

# press_until_closed READY_PATTERN KEY EFFECT: waits until the trace shows the tool ready for the
# key, presses it and waits for the dialog to close; a message box (a press before the page had
# answered) is dismissed and the key pressed again. EFFECT is the trace line the key causes first.
# Adds to user and early.
press_until_closed() {
  await "$1" || die "$run_name: message box before the user acted: $text"
  local ready=$at tries=0 known
  known=$(xdotool search --onlyvisible --pid "$tool_pid" 2>/dev/null | tr '\n' ' ')
  send_keys "$2"
  arrived "$3" "$2"
  while [ "$3" != "close " ] && ! await "close "; do
    tries=$((tries + 1))
    [ "$tries" -le 5 ] || die "$run_name: still a message box after $tries presses: $text"
    dismiss_box "$known"
    send_keys "$2"
    arrived "$3" "$2"
  done
  early=$((early + tries))
  user=$((user + arrival - ready))
  last_arrival=$arrival
}

# The lookups' sections, settings, designed waits and expected results.
declare -A page_of=([gb319]=/APGQ/GB319 [manifest]=/DBQ/manifest [vessel]=/DBQ/vesselRegister [company]=/fb/web/queryBasicf.do)
declare -A role_of=([gb319]=GB319 [manifest]=ManifestEntry [vessel]=VesselRegister [company]=CompanyBasic)
declare -A section_of=([gb319]=TovrinGB319 [manifest]=TovrinMFT [vessel]=TovrinVesReg [company]=TovrinTWCO)
declare -A waits_of=([gb319]=3800 [manifest]=$((3800 + 3300 + 2 * 450)) [vessel]=3900 [company]=600)
# The company's values are taken only once two reads about 100 ms apart agree (this build on): in
# design mode the first is taken inside the designed 600 ms, with ready waits it is a pause of its own.
declare -A ready_waits_of=([company]=100)
# waits_for LOOKUP WHO: the designed pauses of that contender's runs.
waits_for() {
  case "$2" in
    design | bdesign) echo "${waits_of[$1]}" ;;
    ready) echo "${ready_waits_of[$1]:-0}" ;;
    *) echo 0 ;;
  esac
}
# Of those, the ones after the user's last key: the manifest's container page turns.
declare -A waits_after_of=([gb319]=0 [manifest]=$((2 * 450)) [vessel]=0 [company]=0)
declare -A what_of=(
  [gb319]="air waybill flow 297-12345675 / TPE12345678; the user leaves with Alt+X"
  [manifest]="manifest KHH2401 / M0025, 25 containers; the user saves with Alt+S"
  [vessel]="vessel call by ship 立榮\"海峽\"輪 UNI STRAIT / voyage 2406N; the user takes the data with Alt+G"
  [company]="company 90000015; the user starts the page's query, then presses 確 定"
)
declare -A entries_of=(
  [gb319]='MAWBNo=297-12345675\r\nHAWBNo=TPE12345678\r\n'
  [manifest]='RegCode=KHH2401\r\nManifest=M0025\r\nSaveBtn=Y\r\nSaveMode=2\r\nGetContainer=Y\r\nAdvanceSave=N\r\n'
  [vessel]='RegCode=\r\nShipNo=2406N\r\nShipName=立榮"海峽"輪 UNI STRAIT\r\nIMONoCBox=Y\r\n'
  [company]='TWCOCode=90000015\r\n'
)

# The written keys each lookup must leave, as "key=value" lines: the replica's samples as the
# dialogs write them (escapes kept), and the keys the dialogs add.
write_expectations() {
  "$replica" --samples-json | perl -MJSON::PP -e '
    my ($dir) = @ARGV;
    my $j = JSON::PP->new->utf8->decode(do { local $/; <STDIN> });
    sub put { my ($name, $exp, @more) = @_;
      die "no replica sample for $name\n" unless ref $exp eq "HASH";
      open(my $f, ">:utf8", "$dir/expect.$name") or die "$!\n";
      print $f "$_=$exp->{$_}\n" for sort keys %$exp;
      print $f "$_\n" for @more; }
    my ($m) = grep { $_->{vslRegNo} eq "KHH2401" && $_->{mftNo} eq "M0025" } @{$j->{manifest}{samples}};
    put("manifest", $m && $m->{expected}, "SaveBtn=Y", "SaveMode=2", "GetContainer=Y", "AdvanceSave=N");
    my ($v) = grep { ($_->{shipName} // "") eq "立榮\"海峽\"輪 UNI STRAIT" && ($_->{voyageFlightNo} // "") eq "2406N" }
              map { my %h = %$_; utf8::encode($h{shipName}) if defined $h{shipName}; \%h } @{$j->{vessel}{samples}};
    put("vessel", $v && $v->{expected}, "IMONoCBox=Y", "ModalResult=6");
    my ($c) = grep { $_->{banNo} eq "90000015" } @{$j->{company}{samples}};
    put("company", $c && $c->{expected}, "ModalResult=1");
  ' "$work" || die "the replica's samples could not be read"
}

# check_written LOOKUP: the run's exchange file against the expectations; dies on a difference.
check_written() {
  local lookup=$1
  if [ "$lookup" = gb319 ]; then
    cmp -s "$dir/Tovrin.ini" "$dir/Tovrin.ini.before" || die "$run_name: the exchange file changed ($dir)"
    grep -Eq "^ *[0-9]* script +(step 0 |fill the master air waybill number: ).*297-12345675" "$dir/trace.log" &&
      grep -Eq "^ *[0-9]* completion +(step 2 |query:)" "$dir/trace.log" ||
      die "$run_name: the trace does not show the filling and the query ($dir/trace.log)"
    return 0
  fi
  local diff
  diff=$(perl -e '
    my ($ini, $section, $expect) = @ARGV;
    open(my $f, "<:raw", $ini) or die "$ini: $!\n";
    my ($in, %got) = (0);
    while (my $l = <$f>) {
      $l =~ s/\r?\n\z//;
      if ($l =~ /^\s*\[(.*)\]\s*$/) { $in = lc($1) eq lc($section); next; }
      $got{$1} = $2 if $in && $l =~ /^([^=]*?)=(.*)$/;
    }
    open(my $e, "<:raw", $expect) or die "$expect: $!\n";
    while (my $l = <$e>) {
      chomp $l;
      my ($k, $v) = $l =~ /^([^=]*)=(.*)$/ or next;
      print "$k: wrote ", (defined $got{$k} ? "\"$got{$k}\"" : "nothing"), ", expected \"$v\"\n"
        unless defined $got{$k} && $got{$k} eq $v;
    }
  ' "$dir/Tovrin.ini" "${section_of[$lookup]}" "$work/expect.$lookup") || die "$run_name: could not check the exchange file"
  [ -z "$diff" ] || die "$run_name wrote other values than the replica's sample ($dir/Tovrin.ini):
$diff"
}

# run_attended LOOKUP CONTENDER: one run in a fresh directory, the bench acting as the user;
# sets ms (wall), user and early.
run_attended() {
  local lookup=$1 who=$2
  local mode
  mode=$(mode_of "$who")
  run_name="$lookup $(label "$who")"
  dir=$(mktemp -d "$work/$lookup.XXXXXX")
  cp "$(exe_of "$who")" "$dir/tovrin-lookup"
  printf "[System]\r\nSection=%s\r\nDelayTime=1\r\n\r\n[%s]\r\n${entries_of[$lookup]}" \
    "${section_of[$lookup]}" "${section_of[$lookup]}" >"$dir/Tovrin.ini"
  printf '[Pages]\n%s=%s%s\n\n[Exchange]\nEncoding=UTF-8\n\n[Timing]\nWaits=%s\n\n[Trace]\nFile=trace.log\n' \
    "${role_of[$lookup]}" "$base" "${page_of[$lookup]}" "$mode" >"$dir/settings.ini"
  cp "$dir/Tovrin.ini" "$dir/Tovrin.ini.before"

  user=0 early=0 toff=0 last_arrival=0
  local start rc=0
  start=$(now_ms)
  (cd "$dir" && exec ./tovrin-lookup 2>"$dir/tool.err") &
  tool_pid=$!
  perl -e 'sleep 150; kill "TERM", $ARGV[0]' "$tool_pid" &
  watchdog=$!
  case "$lookup" in
    gb319) press_until_closed "completion query:|completion step 2 " alt+x "close " ;;
    manifest) press_until_closed "completion query:|completion step 3 " alt+s "script read " ;;
    vessel) press_until_closed "completion query:|completion step 3 " alt+g "script read " ;;
    company)
      await "completion fill the number:|completion step 0 " || die "$run_name: message box before the query: $text"
      local ready=$at
      # Return in the number field, which has the keyboard focus, sends the form (a build from
      # before the focus was put there: past the page's two header links and the number field to
      # its query button). The first trace line it causes is the result page's document starting to load.
      case "$who" in
        bdesign | bready) send_keys Tab Tab Tab Tab Return ;;
        *) send_keys Return ;;
      esac
      arrived "content" "query keys"
      user=$((arrival - ready))
      # 確 定 is enabled once every cell has been read, in one read or one per cell.
      await "values " || die "$run_name: message box: $text"
      ready=$at
      click_ok
      arrived "write " "click on 確 定"
      user=$((user + arrival - ready))
      last_arrival=$arrival
      await "close " || die "$run_name: message box after 確 定: $text"
      ;;
  esac
  wait "$tool_pid" || rc=$?
  local ended
  ended=$(now_ms)
  ms=$((ended - start))
  tool_pid=""
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  watchdog=""
  [ "$rc" -eq 0 ] || { cat "$dir/tool.err" >&2; die "$run_name: the tool ended with $rc"; }
  check_written "$lookup"
  rm -f "$dir/tovrin-lookup"

  # Where the overhead went: the five parts add up to it.
  local waits after=0
  waits=$(waits_for "$lookup" "$who")
  if [ "$mode" = design ]; then after=${waits_after_of[$lookup]}; fi
  parts=$(awk -v launched="$start" -v ended="$ended" -v key="$last_arrival" -v user="$user" -v waits="$waits" -v after="$after" '
    $2 == "start" { for (i = 3; i < NF; ++i) if ($i == "epoch-ms") t0 = $(i + 1) }
    $2 == "navigated" && !nav { nav = $1 + 0 }
    $2 == "close" && !close_ { close_ = $1 + 0 }
    END {
      printf "%d %d %d %d %d", t0 - launched, nav, key - (t0 + nav) - user - (waits - after), \
        (t0 + close_) - key - after, ended - (t0 + close_)
    }' "$dir/trace.log")
}

# run_lookup_floor LOOKUP: the bare engine replaying the lookup's page sequence on the same
# display; sets ms and answers.
run_lookup_floor() {
  local start rc=0 seq
  seq=$(floor_seq "$1")
  start=$(now_ms)
  (exec timeout 120 "$floor_exe" "$base" "$seq" 2>"$work/floor.err") &
  wait $! || rc=$?
  ms=$(( $(now_ms) - start ))
  [ "$rc" -eq 0 ] || { cat "$work/floor.err" >&2; die "the floor of $1 failed ($seq)"; }
  floor_answers
}

bench_attended() {
  local lookup=$1 i who waits floor_ms floor_answers w u o above e line
  for who in "${contenders[@]}" floor; do : >"$work/$lookup-$who.txt"; done
  for i in $(seq 1 "$runs"); do
    for who in $(turn_order "$i"); do
      run_attended "$lookup" "$who"
      waits=$(waits_for "$lookup" "$who")
      echo "$ms $waits $user $((ms - waits - user)) $early $parts" >>"$work/$lookup-$who.txt"
    done
    run_lookup_floor "$lookup"
    echo "$ms $answers" >>"$work/$lookup-floor.txt"
  done
  floor_ms=$(cut -d' ' -f1 "$work/$lookup-floor.txt" | median)
  floor_answers=$(cut -d' ' -f2 "$work/$lookup-floor.txt" | median)
  echo "$lookup: ${what_of[$lookup]}; on ${page_of[$lookup]}, under Xvfb, medians of $runs runs:"
  printf '  %-14s %9s %9s %8s %9s %12s\n' "" wall waits user overhead "above floor"
  for who in "${contenders[@]}"; do
    w=$(cut -d' ' -f1 "$work/$lookup-$who.txt" | median)
    waits=$(cut -d' ' -f2 "$work/$lookup-$who.txt" | median)
    u=$(cut -d' ' -f3 "$work/$lookup-$who.txt" | median)
    o=$(cut -d' ' -f4 "$work/$lookup-$who.txt" | median)
    e=$(awk '{ s += $5 } END { print s + 0 }' "$work/$lookup-$who.txt")
    # Each run's overhead less the floor of its turn.
    above=$(paste -d' ' <(cut -d' ' -f4 "$work/$lookup-$who.txt") <(cut -d' ' -f1 "$work/$lookup-floor.txt") | awk '{ print $1 - $2 }' | median)
    line=$(printf '  %-14s %6d ms %6d ms %5d ms %6d ms %+9d ms  %s' "$(label "$who")" "$w" "$waits" "$u" "$o" \
      "$above" "$(goal_mark "$who" "$above")")
    [ "$e" -eq 0 ] || line="$line (early presses repeated: $e)"
    echo "$line"
    printf '  %-22s %-14s %+7d ms  %s\n' "$lookup" "$(label "$who")" "$above" "$(goal_mark "$who" "$above")" >>"$summary"
  done
  printf '  %-14s %6d ms   (Qt WebEngine alone replaying %s: %d ms of it waiting for the page'"'"'s answers)\n' \
    floor "$floor_ms" "$(basename "$(floor_seq "$lookup")")" "$floor_answers"
  printf '  %-22s %-14s %7d ms  (%d ms of it waiting for the page)\n' "$lookup" floor "$floor_ms" "$floor_answers" >>"$summary"
  [ -z "$before_exe" ] || after_less_before 4 "$work/$lookup-" .txt
  echo "  where the overhead goes, medians: start = process start until the dispatch; load = browser start and"
  echo "  the first page; steps = until the user's last key (less waits and user); after key = until the close"
  echo "  (less waits); end = closing and process end"
  printf '  %-14s %9s %9s %9s %9s %9s\n' "" start load steps "after key" end
  for who in "${contenders[@]}"; do
    printf '  %-14s' "$(label "$who")"
    for i in 6 7 8 9 10; do printf ' %6d ms' "$(cut -d' ' -f$i "$work/$lookup-$who.txt" | median)"; done
    echo
  done
  echo
}

# ================================================================================================

if [ -n "$record" ]; then
  selected status && record_status
  if [ "$attended" -eq 1 ]; then
    unset QT_QPA_PLATFORM
    write_expectations
    for lookup in "${lookups[@]}"; do
      [ "$lookup" != status ] || continue
      run_attended "$lookup" design
      cp "$dir/trace.log" "$record/$lookup.trace"
      echo "recorded $lookup: $record/$lookup.trace"
    done
  fi
  exit 0
fi

if selected status; then
  bench_status
fi
if [ "$attended" -eq 1 ]; then
  unset QT_QPA_PLATFORM
  write_expectations
  # The engine's libraries from disk once, so that all runs start alike.
  for lookup in "${lookups[@]}"; do
    [ "$lookup" = status ] || run_lookup_floor "$lookup"
  done
  for lookup in "${lookups[@]}"; do
    [ "$lookup" = status ] || bench_attended "$lookup"
  done
fi

echo "Overhead above each lookup's own floor, medians (goal: at most 100 ms), and the floors:"
cat "$summary"
