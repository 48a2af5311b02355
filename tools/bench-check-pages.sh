#!/usr/bin/env bash
# Benchmark (not a test): `tovrin-lookup --check-pages` over all five lookups' pages against the
# replica, without --sample, with no display (the offscreen platform it picks by itself). Goal:
# under 5 s, wall time from process start to end. Runs it several times and prints each run's
# time, the median and the verdict; every run must exit with 0 (all found).
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_BENCH_RUNS (default 5).
set -euo pipefail
me=bench-check-pages
. "$(dirname "$0")/common.sh"

runs=${TOVRIN_BENCH_RUNS:-5}
case "$runs" in '' | *[!0-9]* | 0) die "TOVRIN_BENCH_RUNS must be a whole number above 0" ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-bench-check-pages.XXXXXX")
start_replica "$work"
base="http://127.0.0.1:$port"
cat >"$work/settings.ini" <<INI
[Pages]
GB301=$base/APGQ/GB301
GB307=$base/APGQ/GB307
GB309=$base/APGQ/GB309
GB321=$base/APGQ/GB321
GB319=$base/APGQ/GB319
ManifestEntry=$base/DBQ/manifest
VesselRegister=$base/DBQ/vesselRegister
CompanyBasic=$base/fb/web/queryBasicf.do
INI

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

times=()
for i in $(seq 1 "$runs"); do
  started=$(now_ms)
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --check-pages --settings "$work/settings.ini" \
    >"$work/out.$i" 2>"$work/err.$i" || rc=$?
  ended=$(now_ms)
  [ "$rc" -eq 0 ] || { cat "$work/out.$i" "$work/err.$i" >&2; die "run $i ended with $rc"; }
  times+=($((ended - started)))
  echo "run $i: $((ended - started)) ms ($(grep -cE ' found( \(after [0-9]+ ms\))?$' "$work/out.$i") items found)"
done

median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median: $median ms over $runs runs (goal: under 5000 ms; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$median" -lt 5000 ] && echo "goal met" || echo "goal NOT met"
rm -rf "$work"
