#!/usr/bin/env bash
# The curve window's drawing as the history grows: curvecost --plot measures, for 1, 10,
# 50 and 100 tests kept (800 samples each), the processor time of a pointer move over
# the plot, of one that crosses from curve to curve, of a resize, and of the whole
# drawing made from the tests with nothing kept (the reference: what each repaint cost
# before the drawing was cached). Prints each figure and the ratios that matter: a
# pointer move at N tests over one at 1 test, and the reference over a pointer move.
#
#   bash bench/curve_plot.sh [ROUNDS]      # default 15
#
# Builds in build-bench/ (Release, KALDERYN_BUILD_BENCH=ON); draws on the offscreen platform.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-15}"
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_BENCH=ON \
    -DKALDERYN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target curvecost >/dev/null

QT_QPA_PLATFORM=offscreen "$build/bench/curvecost" --plot "$rounds" 1 10 50 100 2>/dev/null | python3 -c '
import sys
rows = [line.split() for line in sys.stdin if line.strip()]
head, rows = rows[0], [[float(x) for x in r] for r in rows[1:]]
one = rows[0]
print("| tests | move (µs) | crossing (µs) | resize (µs) | nothing kept (µs) | move / move at 1 | crossing / crossing at 1 | nothing kept / move |")
print("|---|---|---|---|---|---|---|---|")
for r in rows:
    print("| %d | %.0f | %.0f | %.0f | %.0f | %.2f | %.2f | %.1f |" % (r[0], r[1], r[2], r[3], r[4], r[1] / one[1], r[2] / one[2], r[4] / r[1]))
'
