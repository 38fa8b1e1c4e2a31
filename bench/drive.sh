#!/usr/bin/env bash
# The drive's own tests (kalderyn-cli --scan, --access) against dd iflag=direct and
# fio --rw=randread --direct=1 on the emulated CAV drive, and on a loop device the kernel
# holds to a set rate (bytes/s: flat and CLV; reads/s: access time over 1/rate); written to
# bench/RESULTS.md (BENCH_RESULTS to change it). Needs root (loop devices, FUSE, cgroups).
#
#   sudo bash bench/drive.sh          # ROUNDS=5 by default
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
results="${BENCH_RESULTS:-$repo/bench/RESULTS.md}"
build="$repo/build-bench-disc"

die() { echo "drive.sh: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || die "needs root for the loop devices, FUSE and the block throttle"
want=()
command -v fio >/dev/null || want+=(fio)
command -v fusermount3 >/dev/null || want+=(fuse3)
if ((${#want[@]})); then
    echo "Installing: ${want[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${want[@]}" >/dev/null
fi

echo "Building in Release in $build..."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_TESTS=OFF \
    -DKALDERYN_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j2 --target kalderyn-cli discfs >/dev/null

python3 "$repo/bench/drive.py" "$build/cli/kalderyn-cli" "$build/bench/discfs" --rounds "${ROUNDS:-5}" \
    --results "$results"
