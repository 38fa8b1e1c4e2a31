#!/usr/bin/env bash
# The figure the window shows against the figure kalderyn-cli prints, on the same test
# files: both read them with the same core, each file's cache dropped before its clock
# starts, so the two should agree within the drive's own spread. Rounds alternate the two
# programs; each round runs TESTS tests in a row in each. Prints every figure, the
# medians and their ratio (window / cli), and writes the same to the section "The
# window's figure against kalderyn-cli" of bench/RESULTS.md (BENCH_RESULTS to change it).
#
#   bash bench/window_figure.sh [PARENT_DIR]     # default /var/tmp; ROUNDS=5 TESTS=3
#
# Builds kalderyn-cli and window_figure_bench in BUILD (default build-bench/, Release,
# KALDERYN_BUILD_BENCH=ON). The data (the four size classes the search takes, 300 KiB,
# 700 KiB, 3 MiB and 12 MiB, and one of 64 MiB, random bytes) go to a folder under
# PARENT_DIR, which must be on the disk to measure, and are removed at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
build="${BUILD:-$here/build-bench}"
rounds="${ROUNDS:-5}"
tests="${TESTS:-3}"
results="${BENCH_RESULTS:-$here/bench/RESULTS.md}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_BENCH=ON \
        -DKALDERYN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target kalderyn-cli window_figure_bench >/dev/null

data="$(mktemp -d "$parent/kalderyn-figurebench-XXXXXX")"
trap 'rm -rf "$data"' EXIT
fstype="$(stat -f -c %T "$data")"
case "$fstype" in tmpfs|ramfs) echo "$parent is in memory ($fstype): give a folder on a disk" >&2; exit 2 ;; esac
mkdir "$data/media"
for spec in 300:c1 700:c2 3072:c3 12288:c4 65536:big; do
    head -c "$((${spec%%:*} * 1024))" /dev/urandom >"$data/media/${spec##*:}.bin"
done
sync

cli="$build/cli/kalderyn-cli"
window="$build/bench/window_figure_bench"
# Each program's output goes to a file and is read once it has ended, so that nothing
# runs beside the reading (a reader started in a pipe would share the processors with it).
cliFigures() {
    "$cli" --json --folder "$data/media" --tests "$tests" >"$data/cli.json" 2>/dev/null || true
    python3 -c 'import json,sys; [print(t["ko_s"] if t["ko_s"] is not None else "-") for t in json.load(sys.stdin)["tests"]]' <"$data/cli.json"
}
windowFigures() {
    "$window" "$data" "$tests" >"$data/window.txt" 2>/dev/null || true
    sed 's/ Ko \/ s$//' "$data/window.txt"
}

cliAll=()
windowAll=()
for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
        mapfile -t w < <(windowFigures); mapfile -t c < <(cliFigures)
    else
        mapfile -t c < <(cliFigures); mapfile -t w < <(windowFigures)
    fi
    echo "round $round: window ${w[*]} | kalderyn-cli ${c[*]}"
    windowAll+=("${w[@]}")
    cliAll+=("${c[@]}")
done

summary="$(python3 - "$fstype" "$rounds" "$tests" "${windowAll[*]}" "${cliAll[*]}" <<'PY'
import statistics, sys
fstype, rounds, tests, window, cli = sys.argv[1:6]
def numbers(text):
    return [int(x) for x in text.split() if x != "-"]
w, c = numbers(window), numbers(cli)
mw, mc = statistics.median(w), statistics.median(c)
print(f"Files 300 KiB, 700 KiB, 3 MiB, 12 MiB and 64 MiB of random bytes on {fstype}; {rounds} rounds, "
      f"the two programs in turn, {tests} tests each per round (bytes per ms, the unit both call Ko/s).")
print()
print("| program | figures | median | min | max |")
print("|---|---|---|---|---|")
print(f"| window (page 2) | {len(w)} | {mw:.0f} | {min(w)} | {max(w)} |")
print(f"| kalderyn-cli | {len(c)} | {mc:.0f} | {min(c)} | {max(c)} |")
print()
print(f"Ratio of the medians, window / kalderyn-cli: **{mw / mc:.3f}**.")
PY
)"
echo
echo "$summary"

python3 - "$results" "$summary" "$(date -u '+%Y-%m-%d %H:%M UTC')" <<'PY'
import sys, pathlib
path, summary, date = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
heading = "## The window's figure against kalderyn-cli"
section = f"{heading}\n\nWritten by `bash bench/window_figure.sh` on {date}.\n\n{summary}\n"
text = path.read_text() if path.exists() else "# Benchmark results\n"
if heading in text:
    start = text.index(heading)
    # Up to the next section, or to the subsection bench/disc.sh writes, which is kept.
    ends = [e for e in (text.find("\n## ", start + len(heading)), text.find("\n### ", start)) if e != -1]
    end = min(ends, default=-1)
    text = text[:start] + section + ("\n" + text[end + 1:] if end != -1 else "")
else:
    text = text.rstrip("\n") + "\n\n" + section
path.write_text(text)
PY
