# Time against pixel count for each job and tool, from the data bench/report.py writes.
# usage: gnuplot -e "data='DIR/times'; output='FILE.png'" bench/plot.gp
#   reads DIR/times-convert.dat and DIR/times-blue-water.dat
set terminal pngcairo size 1400,560 font "DejaVu Sans,11"
set output output
set logscale xy
set grid
set key top left box opaque
set xlabel "pixels"
set ylabel "seconds (median, whole process)"
set format x "10^{%T}"
set format y "%g"
set yrange [0.01:1000]
set xrange [2e6:5e8]
set multiplot layout 1,2
set title "convert: picture to 8-bit map"
file = data . "-convert.dat"
plot for [i=0:*] file index i using 1:2 with linespoints lw 2 pt 7 lc (i / 2 + 1) \
    dashtype i % 2 + 1 title columnheader(1)
set title "convert --blue-water"
file = data . "-blue-water.dat"
plot for [i=0:*] file index i using 1:2 with linespoints lw 2 pt 7 lc (i / 2 + 1) \
    dashtype i % 2 + 1 title columnheader(1)
unset multiplot
