#!/usr/bin/env bash
# The history window's opening with 10,000 kept results against the same window with 10
# (the reference: what the window costs whatever the store holds), 9 rounds each after a
# first one that fills the file and the caches. Prints, per count, the median
# milliseconds to the window's first frame and to its list filled and painted, and the
# ratio of the two counts' medians.
#
#   bash bench/history_window.sh [PARENT_DIR]     # default /var/tmp
#
# Builds in build-bench/ (Release, KALDERYN_BUILD_BENCH=ON); the offscreen platform.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_BENCH=ON \
    -DKALDERYN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target history_window_bench >/dev/null

data="$(mktemp -d "$parent/kalderyn-historybench-XXXXXX")"
trap 'rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A filled
printf '%-8s %14s %16s\n' results first-frame-ms list-filled-ms
for count in 10 10000; do
    "$build/bench/history_window_bench" "$data/c$count" "$count" 10 2>/dev/null | tail -n +2 >"$data/times$count"
    shown=$(cut -d' ' -f1 "$data/times$count" | median)
    filled[$count]=$(cut -d' ' -f2 "$data/times$count" | median)
    printf '%-8s %14s %16s\n' "$count" "$shown" "${filled[$count]}"
done
awk -v a="${filled[10000]}" -v b="${filled[10]}" 'BEGIN { printf "list filled, 10000 / 10 results: %.1f\n", a / b }'
