#!/usr/bin/env bash
# Records the page sequences the benchmark's floors replay (tools/lookup-floor.cpp,
# tovrin-lookup-floor): each lookup run once as tools/bench-timing.sh runs it (the same samples, the
# bench acting as the user), in design mode with the support trace on, and its trace turned into
# tools/floor/<name>.seq. The traces are kept beside them (tools/floor/traces/<name>.trace).
#
#   tools/record-floor-sequences.sh                 run the lookups of this build and record all
#   tools/record-floor-sequences.sh --from-traces   only turn the kept traces into sequences again
#
# Run it again whenever a lookup's scripts or the replica's pages change, and commit the result.
# TOVRIN_BUILD_DIR, TOVRIN_BENCH_LOOKUPS and TOVRIN_BENCH_SAMPLES work as for the bench.
#
# From the trace to the sequence (one action a line, see tools/lookup-floor.cpp):
#   "navigate ADDRESS"            navigate PATH (the replica's address less its scheme, host and port)
#   "navigated ok"                wait navigation; scripts the trace shows while the document loaded
#                                 ("content" until "navigated") follow it
#   "script STEP NAME: TEXT"      step TEXT (a step issued again before it answered is kept once)
#   "script read NAME: TEXT"      read TEXT; the first read after a step, a click, keys or a load
#                                 waits for the page's answer: until TEXT, answered as recorded
#   "script click: TEXT"          click TEXT
#   "completion ...: JSON"        => JSON under the script it answers (answers come in issue order);
#                                 one the trace cut: "=>begins" and the part it kept
#                                 a "dropped" answer (its round was over) is not checked, a "gone"
#                                 one (its page went) stops the recorder: record again
#   the user's keys on the page   keys ... (the company's query: Return once its number is
#                                 filled, as the bench types it)
# Keys and clicks of the dialog (Alt+X, Alt+S, Alt+G, 確 定) touch no page and leave no action.
# Scripts are kept as the trace shows them, whole; a trace cuts an answer after 200 characters, so
# an answer that long is checked by its beginning (a script cut, from an older trace, stops the
# recorder).
set -euo pipefail
me=record-floor-sequences
. "$(dirname "$0")/common.sh"

out=$root/tools/floor
traces=$out/traces
from_traces=0
case "${1:-}" in
  --from-traces) from_traces=1 ;;
  "") ;;
  *) die "usage: $0 [--from-traces]" ;;
esac

if [ "$from_traces" -eq 0 ]; then
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-record-floor.XXXXXX")
  TOVRIN_BENCH_RECORD=$tmp "$root/tools/bench-timing.sh"
  mkdir -p "$traces"
  for t in "$tmp"/*.trace; do
    [ -e "$t" ] || die "the bench recorded no trace"
    cp "$t" "$traces/"
  done
  rm -rf "$tmp"
  # Which build the traces come from, for the sequences' heads.
  commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
  [ -z "$(git -C "$root" status --porcelain -- app automation dialogs exchange replica 2>/dev/null)" ] ||
    commit="$commit with uncommitted changes"
  echo "tovrin-lookup at $commit, $(date -u +%Y-%m-%d)" >"$traces/RECORDED"
fi
[ -f "$traces/RECORDED" ] || die "no $traces/RECORDED (run without --from-traces first)"
recorded=$(cat "$traces/RECORDED")

# The window each floor shows: about the lookup's dialog (its client size; the company's on a
# 1280x1024 screen).
declare -A window_of=([status]=784x533 [gb319]=764x529 [manifest]=770x597 [vessel]=780x529 [company]=1000x980)
# What the user types into the page, as the bench does: after which completion, which keys.
declare -A keys_of=([company]='fill the number|Return')

# shellcheck disable=SC2016
convert_pl='
  use strict; use warnings;
  my ($trace, $name, $window, $keys, $origin) = @ARGV;
  my ($keysAfter, $keyNames) = split /\|/, $keys // "", 2;
  open(my $in, "<:raw", $trace) or die "$trace: $!\n";
  my (@out, @answers, @held);
  my ($loading, $waitAnswer, %lastStep) = (0, 1);
  my $emit = sub { my ($a) = @_; if ($loading) { push @held, $a } else { push @out, $a } };
  while (my $line = <$in>) {
    $line =~ s/\r?\n\z//;
    my ($kind, $text) = $line =~ /^\s*\d+ (\S+) ?(.*)$/ or next;
    $text =~ s/^ +//;
    if ($kind eq "box") { die "$trace: a message box ($text): record again\n" }
    if ($kind eq "navigate") {
      $text =~ m{^https?://(?:127\.0\.0\.1|localhost):\d+(/.*)$} or die "$trace: $text is no replica address\n";
      push @out, { line => "navigate $1" };
      ($loading, $waitAnswer, %lastStep) = (0, 1);
    } elsif ($kind eq "content") {
      $loading = 1;
    } elsif ($kind eq "navigated") {
      $text =~ /^ok/ or die "$trace: a load failed ($text)\n";
      push @out, { line => "wait navigation" }, @held;
      @held = ();
      ($loading, $waitAnswer, %lastStep) = (0, 1);
    } elsif ($kind eq "script") {
      # "<what the call is>: <script>": a step by its name, "read <name>", "click" or "poll".
      my ($label, $script) = $text =~ /^(.*?): (.*)$/ or die "$trace: unknown script line: $text\n";
      my $purpose = $label eq "poll" || $label eq "click" ? $label : $label =~ /^read / ? "read" : "step";
      die "$trace: a script cut by the trace, too long to record: $script\n" if $script =~ /\x{e2}\x{80}\x{a6}\z/;
      die "$trace: $script holds the replica'\''s address\n" if $script =~ m{127\.0\.0\.1:\d+};
      my $a;
      if ($purpose eq "poll") {
        $a = { skip => 1 };   # ready mode only; the floor waits for the page its own way
      } elsif ($purpose eq "step") {
        if (defined $lastStep{$label} && $lastStep{$label} eq $script) {
          $a = { skip => 1 };
        } else {
          $lastStep{$label} = $script;
          $a = { line => "step $script" };
          $emit->($a);
          $waitAnswer = 1;
        }
      } elsif ($purpose eq "read") {
        $a = { line => ($waitAnswer ? "until" : "read") . " $script", until => $waitAnswer };
        $emit->($a);
        $waitAnswer = 0;
      } else {
        $a = { line => "click $script" };
        $emit->($a);
        $waitAnswer = 1;
      }
      push @answers, $a;
    } elsif ($kind eq "dropped") {
      shift @answers or die "$trace: an answer no script asked for: $text\n"; # its round was over: not checked
    } elsif ($kind eq "gone" || $kind eq "refused") {
      die "$trace: a read whose page went, or that had no page ($text): record again\n";
    } elsif ($kind eq "completion") {
      my ($label, $json) = $text =~ /^(.*?): (.*)$/ or die "$trace: unknown completion line: $text\n";
      my $a = shift @answers or die "$trace: an answer no script asked for: $text\n";
      if ($json =~ /\A(.*)\x{e2}\x{80}\x{a6}\z/s) { $a->{begins} = $1 } else { $a->{answer} = $json }
      if (defined $keysAfter && $label eq $keysAfter) {
        push @out, { line => "keys $keyNames" };
        $waitAnswer = 1;
        undef $keysAfter;
      }
    }
  }
  die "$trace: scripts that never answered\n" if @answers;
  die "$trace: the keys were never typed (no \"completion $keysAfter\")\n" if defined $keysAfter;
  for my $a (@out) {
    die "$trace: a wait for an answer never given: $a->{line}\n" if $a->{until} && !defined $a->{answer} && !defined $a->{begins};
  }
  print "window $window\n";
  for my $a (@out) {
    print "$a->{line}\n";
    print "=> $a->{answer}\n" if defined $a->{answer};
    print "=>begins $a->{begins}\n" if defined $a->{begins};
  }
'

made=0
for t in "$traces"/*.trace; do
  [ -e "$t" ] || die "no traces in $traces (run without --from-traces first)"
  name=$(basename "$t" .trace)
  lookup=${name%%-*}
  [ -n "${window_of[$lookup]+x}" ] || die "$t: no lookup named $lookup"
  seq=$out/$name.seq
  {
    echo "# The floor of $name for tools/bench-timing.sh: replayed by tovrin-lookup-floor BASE_URL $name.seq."
    echo "# Made by tools/record-floor-sequences.sh from traces/$name.trace, a traced design-mode run of"
    echo "# $recorded, as the bench runs it. Do not edit; record again instead."
    perl -e "$convert_pl" "$t" "$name" "${window_of[$lookup]}" "${keys_of[$lookup]:-}"
  } >"$seq.new" || { rm -f "$seq.new"; die "could not make $seq"; }
  mv "$seq.new" "$seq"
  echo "$seq: $(grep -vc '^\(#\|=>\)' "$seq") actions, $(grep -c '^=>' "$seq") answers to check"
  made=$((made + 1))
done
echo "$made sequences in $out"
