#!/usr/bin/env bash
# The search window's walk against kalderyn-cli --search on one generated tree of about
# 60,000 folders: Label10 repainted for every folder (as without the 40 ms spacing) and
# as the window does it, twice each, caches warm (one walk first to fill them). The
# window draws on an Xvfb X server when there is one (a repaint then costs what it costs
# on a desktop), else on the offscreen platform.
#
#   bash bench/search_window.sh [PARENT_DIR]     # default /var/tmp
#
# Builds in build-bench/ (Release, KALDERYN_BUILD_BENCH=ON). Two trees: "none", where the
# four files are not there and every folder is walked, and "found", where the four files
# sit in the tree's root so that the walk stops descending early and only enters the
# root's 60 folders... and the window still names each of them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
build="$here/build-bench"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_BENCH=ON \
    -DKALDERYN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target kalderyn-cli search_window_bench >/dev/null

data="$(mktemp -d "$parent/kalderyn-searchbench-XXXXXX")"
xserver=""
trap 'rm -rf "$data"; [ -n "$xserver" ] && kill "$xserver" 2>/dev/null || true' EXIT
platform=offscreen
if command -v Xvfb >/dev/null; then
    # The server picks a free display and writes its number.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$data/display" >/dev/null 2>&1 &
    xserver=$!
    for _ in $(seq 50); do [ -s "$data/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$data/display")"
    platform=xcb
fi
export QT_QPA_PLATFORM=$platform
echo "window platform: $platform"

# 60 folders of 1000 folders each: 60,060 folders.
python3 - "$data" <<'PY'
import os, sys
root = sys.argv[1]
for tree in ("none", "found"):
    for i in range(60):
        for j in range(1000):
            os.makedirs(f"{root}/{tree}/g{i:02d}/f{j:04d}")
for size, name in ((300, "c1"), (700, "c2"), (3000, "c3"), (12000, "c4")):
    with open(f"{root}/found/{name}.bin", "wb") as f:
        f.truncate(size * 1024)
PY

cli="$build/cli/kalderyn-cli"
window="$build/bench/search_window_bench"
# Wall and processor (user + system) seconds of the whole kalderyn-cli process.
cliTimes() { /usr/bin/time -f '%e %U %S' "$cli" --search "$1" --tests 0 2>&1 >/dev/null | tail -1 | awk '{ printf "%.3f %.3f", $1, $2 + $3 }'; }

# Processor seconds the X server has used so far (0 on the offscreen platform).
xCpu() { if [ -n "$xserver" ]; then awk '{ printf "%.2f", ($14 + $15) / 100 }' "/proc/$xserver/stat"; else echo 0; fi; }

echo "seconds: wall / processor of the program (+ X server's)"
printf '%-6s %16s %24s %24s %10s\n' tree cli window-every window-40ms cpu-ratio
for tree in none found; do
    t="$data/$tree"
    "$cli" --search "$t" --tests 0 >/dev/null 2>&1 || true # warm the caches
    for round in 1 2 3; do
        read -r cw cc <<<"$(cliTimes "$t")"
        x0=$(xCpu)
        read -r ew ec <<<"$("$window" "$t" --every-folder 2>/dev/null)"
        x1=$(xCpu)
        read -r sw sc <<<"$("$window" "$t" 2>/dev/null)"
        x2=$(xCpu)
        ex=$(echo "$x1 - $x0" | bc -l)
        sx=$(echo "$x2 - $x1" | bc -l)
        printf '%-6s %7.2f / %6.2f %7.2f / %6.2f + %5.2f %7.2f / %6.2f + %5.2f %10.2f\n' "$tree" "$cw" "$cc" \
            "$ew" "$ec" "$ex" "$sw" "$sc" "$sx" "$(echo "($ec + $ex) / ($sc + $sx)" | bc -l)"
    done
done
