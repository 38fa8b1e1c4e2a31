#!/usr/bin/env bash
# The mount table's reader at start-up: the program's own (platform/mounts) against
# util-linux's libmount, each finding the mount of "/"'s device. Both are started in
# turn PAIRS times (the order turning), with /bin/true beside them as the cost of a
# process that does nothing; then each looks the mount up COUNT times in one process.
# Prints a Markdown section; BENCH_RESULTS=FILE appends it there.
#
#   bash bench/mountinfo.sh [BUILD_DIR]   (default build-bench; PAIRS=300, COUNT=2000)
set -euo pipefail
export LC_ALL=C
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build-bench}"
pairs="${PAIRS:-300}"
count="${COUNT:-2000}"

pkg-config --exists mount || { echo "mountinfo.sh: needs libmount-dev" >&2; exit 1; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [[ -f "$build/CMakeCache.txt" ]]; then
    cmake -B "$build" -DKALDERYN_BUILD_BENCH=ON >/dev/null # a build folder as it is set up
else
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_TESTS=OFF \
        -DKALDERYN_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target mountinfo_own mountinfo_libmount >/dev/null

own="$build/bench/mountinfo_own"
lib="$build/bench/mountinfo_libmount"
[[ "$("$own")" == "$("$lib")" ]] || { echo "mountinfo.sh: the two readers disagree" >&2; exit 1; }

section=$(/usr/bin/python3 - "$own" "$lib" "$pairs" "$count" <<'PY'
import statistics, subprocess, sys, time
own, lib, pairs, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
progs = {"true": ["/bin/true"], "own": [own], "libmount": [lib]}
times = {k: [] for k in progs}
for i in range(pairs):
    order = list(progs) if i % 2 == 0 else list(reversed(progs))
    for k in order:
        t = time.perf_counter()
        subprocess.run(progs[k], stdout=subprocess.DEVNULL, check=True)
        times[k].append(time.perf_counter() - t)
med = {k: statistics.median(v) * 1e6 for k, v in times.items()}
libs = {}
for k in ("own", "libmount"):
    out = subprocess.run(["ldd", progs[k][0]], capture_output=True, text=True).stdout
    libs[k] = sum(1 for line in out.splitlines() if "=>" in line)
per = {}
for k in ("own", "libmount"):
    out = subprocess.run(progs[k] + [count], capture_output=True, text=True, check=True).stdout
    per[k] = float(out.splitlines()[-1].split()[0])
over = {k: med[k] - med["true"] for k in ("own", "libmount")}
print("| reader | shared libraries | start and one look-up, median µs | over /bin/true, µs | one look-up in a running process, µs |")
print("|---|---|---|---|---|")
for k in ("own", "libmount"):
    print(f"| {k} | {libs[k]} | {med[k]:.0f} | {over[k]:.0f} | {per[k] / 1000:.1f} |")
print(f"| /bin/true | | {med['true']:.0f} | | |")
print()
print(f"libmount over own: start {med['libmount'] / med['own']:.2f} ×, start beyond an empty process "
      f"{over['libmount'] / over['own']:.2f} ×, look-up {per['libmount'] / per['own']:.2f} ×.")
PY
)
commit=$(git -C "$repo" rev-parse --short HEAD)
text="## Mount table reader at start-up

$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg), \
$(wc -l </proc/self/mountinfo) mounts. \`bash bench/mountinfo.sh\`: $pairs starts of each in turn, \
$count look-ups in one process.

$section
"
echo "$text"
[[ -n "${BENCH_RESULTS:-}" ]] && echo "$text" >>"$BENCH_RESULTS"
exit 0
