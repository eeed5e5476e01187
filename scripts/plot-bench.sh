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
# One file per pair kind and program: lines, seconds, MiB.
progs=("kvexeng chng" "kvexeng long" "kvexeng delta" "kvexeng revdel" "diff" "cmp")
for kind in identical edit1%; do
  for prog in "${progs[@]}"; do
    f="$tmp/${kind%\%}_$(echo "$prog" | tr ' ' _).txt"
    awk -F'\t' -v k="$kind" -v p="$prog" '$2 == k && $3 == p { print $1, $4, $5 / 1024 }' \
      "$dat" > "$f"
  done
done
list="kvexeng_chng kvexeng_long kvexeng_delta kvexeng_revdel diff cmp"
gnuplot <<GP
set terminal pngcairo size 1100,860 font "Liberation Sans,10" noenhanced
set output "$png"
set multiplot layout 2,2 title "Median wall time and peak resident memory against file size"
set logscale xy
set grid
set key top left
set xlabel "lines per file"
do for [k in "edit1 identical"] {
  set title (k eq "edit1" ? "pairs with 1% random edits" : "identical pairs")
  set ylabel "wall time (s)"
  plot for [p in "$list"] "$tmp/".k."_".p.".txt" using 1:2 with linespoints title p
  set ylabel "peak resident memory (MiB)"
  plot for [p in "$list"] "$tmp/".k."_".p.".txt" using 1:3 with linespoints title p
}
unset multiplot
GP
echo "wrote $png"
