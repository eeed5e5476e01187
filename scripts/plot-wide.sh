#!/usr/bin/env bash
# Draws docs/benchmark-wide.png (peak memory against line length, a file
# against an edited copy and against an unrelated file, before and after the
# engine keeps only the long texts it compares) from docs/benchmark-wide.dat.
# Needs gnuplot (gnuplot-nox from Debian).
#   scripts/plot-wide.sh [DATFILE] [PNG]
set -euo pipefail
dat=${1:-docs/benchmark-wide.dat}
png=${2:-docs/benchmark-wide.png}
gnuplot <<GP
set terminal pngcairo size 900,520 font ",11"
set output "$png"
set title "Peak resident memory, 40,000 lines of one length per file"
set xlabel "characters per line"
set ylabel "MiB"
set logscale y 2
set yrange [4:128]
set xtics (80, 256, 512, 1023)
set key top left
set grid ytics
set arrow from 0,16 to 1100,16 nohead dt 2 lc rgb "#aa0000"
set label "16 MiB" at 600,17.5 tc rgb "#aa0000"
plot "$dat" using 1:2 with linespoints lw 2 pt 7 title "kvexeng, edited copy", \
     "$dat" using 1:3 with linespoints lw 2 pt 5 title "kvexeng, unrelated file", \
     "$dat" using 1:5 with linespoints lw 1 dt 3 pt 4 title "kvexeng before, unrelated file", \
     "$dat" using 1:6 with linespoints lw 1 pt 6 lc rgb "#777777" title "diff, edited copy", \
     "$dat" using 1:7 with linespoints lw 1 pt 4 lc rgb "#aaaaaa" title "diff, unrelated file"
GP
