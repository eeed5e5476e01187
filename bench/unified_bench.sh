#!/usr/bin/env bash
# kvexeng -u against diff -u on generated pairs of 10^6 lines: the median
# wall time of RUNS runs and the peak resident memory of each, as a Markdown
# table on standard output.
#
#   bench/unified_bench.sh [BUILD_DIR] [LINES] [RUNS]
set -euo pipefail
build=${1:-build}
lines=${2:-1000000}
runs=${3:-5}
eng=$(readlink -f "$build/bin/kvexeng")
mk=$(readlink -f "$build/bin/compare_bench")
work=$(mktemp -d "${TMPDIR:-/tmp}/kvex-ubench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Median seconds and largest peak memory (KiB) of RUNS runs of a command
# whose output is thrown away.
measure() {
  local t=() m=0 i out
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o tm -f '%e %M' "$@" >/dev/null 2>/dev/null || true
    out=$(tail -1 tm)
    t+=("${out% *}")
    ((${out#* } > m)) && m=${out#* }
  done
  printf '%s %s\n' "$(printf '%s\n' "${t[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" "$m"
}

echo "| pair ($lines lines) | kvexeng -u | diff -u | kvexeng -u peak | diff -u peak | diff lines (kvexeng / diff) |"
echo "|---|---|---|---|---|---|"
for kind in identical edit1% edit10% moved; do
  "$mk" --make "$kind" "$lines" n o >/dev/null
  read -r kt km < <(measure "$eng" -u n o)
  read -r dt dm < <(measure diff -u o n)
  kl=$("$eng" -u n o | wc -l || true)
  dl=$(diff -u o n | wc -l || true)
  echo "| $kind | ${kt} s | ${dt} s | $((km / 1024)) MiB | $((dm / 1024)) MiB | $kl / $dl |"
done
