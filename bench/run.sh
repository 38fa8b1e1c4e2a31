#!/usr/bin/env bash
# Kalderyn's benchmarks in one command: the read path against dd and fio, the walk
# against find, peak memory, the window program's start-up against a one-label Qt
# program, and the drive's own tests (--scan, --access) against dd and fio, as
# bench/drive.sh runs them. Builds in Release, makes its own data, prints the figures
# and writes them to bench/RESULTS.md.
#
#   bash bench/run.sh [PARENT_DIR]
#
# PARENT_DIR (default /var/tmp) must be on the disk to measure, not on a memory volume.
# ROUNDS (default 5) sets the rounds of each comparison, STARTUP_PAIRS (default 15, at
# least 15) the start-up pairs, THROTTLE_MIB (default 16) the throttled device's rate,
# ONLY a comma-separated choice of sections (read,walk,memory,throttle,startup,drive);
# BENCH_RESULTS where the results go (default bench/RESULTS.md). Dropping caches and installing the tools the
# benchmark needs (fio, Xvfb, python3-xlib, GNU time, e2fsprogs, fuse3) and the throttled loop
# device want root; the drive section needs it (loop devices, FUSE, cgroups) and is
# skipped without it.
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
build="$repo/build-bench"

die() { echo "run.sh: $*" >&2; exit 1; }
only="${ONLY:-}"
for section in ${only//,/ }; do
    case "$section" in
        read | walk | memory | throttle | startup | drive) ;;
        *) die "unknown section '$section' in ONLY (read,walk,memory,throttle,startup,drive)" ;;
    esac
done
# The drive section runs bench/drive.py; the others bench/bench.py, which takes ONLY
# without it (its empty list meaning all of its own).
drive=false
[[ -z "$only" || ",$only," == *,drive,* ]] && drive=true
others=$(tr ',' '\n' <<<"$only" | grep -v -x -e drive -e '' | paste -s -d, - || true)
sections=true
[[ -n "$only" && -z "$others" ]] && sections=false
if $drive && [[ $(id -u) -ne 0 ]]; then
    echo "run.sh: not root, so the drive section is skipped (loop devices, FUSE, cgroups)" >&2
    drive=false
fi
$sections || $drive || die "nothing to run"
[[ -d "$parent" ]] || die "no folder $parent"
case "$(stat -f -c %T "$parent")" in
    tmpfs | ramfs) die "$parent is a memory volume: pick a folder on the disk to measure" ;;
esac

# The tools only the benchmark uses; the build's own needs are scripts/deps.sh's.
want=()
command -v fio >/dev/null || want+=(fio)
command -v mkfs.ext4 >/dev/null || want+=(e2fsprogs)
command -v Xvfb >/dev/null || want+=(xvfb)
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || want+=(python3-xlib)
[[ -x /usr/bin/time ]] || want+=(time)
$drive && ! command -v fusermount3 >/dev/null && want+=(fuse3)
if ((${#want[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
        echo "Installing: ${want[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${want[@]}" >/dev/null
    else
        echo "run.sh: not root, so not installing ${want[*]}; the parts that need them are skipped" >&2
    fi
fi
[[ -x /usr/bin/python3 ]] || die "needs /usr/bin/python3"

echo "Building in Release in $build..."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_TESTS=OFF \
    -DKALDERYN_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
targets=(kalderyn-cli)
$sections && targets+=(kalderyn qtlabel searchwindow)
$drive && targets+=(discfs)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

results="${BENCH_RESULTS:-$repo/bench/RESULTS.md}"
# bench.py rewrites the results file and keeps the drive section; drive.py then puts its
# own in place of it, at the end.
if $sections; then
    /usr/bin/python3 "$repo/bench/bench.py" --cli "$build/cli/kalderyn-cli" --window "$build/app/kalderyn" \
        --qtlabel "$build/bench/qtlabel" --searchwindow "$build/bench/searchwindow" --parent "$parent" \
        --rounds "${ROUNDS:-5}" --startup-pairs "${STARTUP_PAIRS:-15}" --throttle-mib "${THROTTLE_MIB:-16}" \
        --only "$others" \
        --results "$results"
fi
if $drive; then
    /usr/bin/python3 "$repo/bench/drive.py" "$build/cli/kalderyn-cli" "$build/bench/discfs" \
        --rounds "${ROUNDS:-5}" --results "$results"
fi
