#!/usr/bin/env bash
# Draws docs/benchmark.png (median time and peak memory against file size)
# from the table that "compare_bench --dat FILE" writes. Needs gnuplot
# (gnuplot-nox from Debian).
#   scripts/plot-bench.sh bench.dat [docs/benchmark.png]
set -euo pipefail
dat=${1:?usage: plot-bench.sh DATFILE [PNG]}
png=${2:-docs/benchmark.png}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# One two-column file per program for the 1% edit pairs: lines, seconds, MiB.
for prog in "kvexeng chng" "kvexeng long" "kvexeng delta" "kvexeng revdel" "diff" "cmp"; do
  f="$tmp/$(echo "$prog" | tr ' ' _).txt"
  awk -F'\t' -v p="$prog" '$2 == "edit1%" && $3 == p { print $1, $4, $5 / 1024 }' "$dat" > "$f"
done
gnuplot <<GP
set terminal pngcairo size 1100,460 font "Liberation Sans,10"
set output "$png"
set multiplot layout 1,2 title "Pairs with 1% random edits (median of the repetitions)"
set logscale xy
set grid
set key top left
set xlabel "lines per file"
set ylabel "wall time (s)"
plot for [p in "kvexeng_chng kvexeng_long kvexeng_delta kvexeng_revdel diff cmp"] \
  "$tmp/".p.".txt" using 1:2 with linespoints title p
set ylabel "peak resident memory (MiB)"
plot for [p in "kvexeng_chng kvexeng_long kvexeng_delta kvexeng_revdel diff cmp"] \
  "$tmp/".p.".txt" using 1:3 with linespoints title p
unset multiplot
GP
echo "wrote $png"
