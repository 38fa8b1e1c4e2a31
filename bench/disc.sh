#!/usr/bin/env bash
# kalderyn-cli on the emulated optical drive (discfs under an EROFS volume on a loop
# device) against fio and against the model drive's own mean rate over the same bytes,
# and the cost of the read curve's samples: the figure with samples over the figure
# without, on the drive and on a file in memory (/dev/shm); then the window's figure
# (window_figure_bench) against kalderyn-cli's on the drive's four size classes, the two
# programs in turn, TESTS tests each per round, written to the section on the window's
# figure of bench/RESULTS.md (BENCH_RESULTS to change it). Needs root (loop device,
# mount). PARENT_DIR holds the image and the files it is made of.
#
#   sudo bash bench/disc.sh [PARENT_DIR]      # default /var/tmp; ROUNDS=5 TESTS=3 by default
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
rounds="${ROUNDS:-5}"
tests="${TESTS:-3}"
results="${BENCH_RESULTS:-$repo/bench/RESULTS.md}"
build="$repo/build-bench-disc"
inner_rate=6000000

die() { echo "disc.sh: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || die "needs root for the loop device and the mount"
[[ -d "$parent" ]] || die "no folder $parent"
want=()
command -v fio >/dev/null || want+=(fio)
command -v mkfs.erofs >/dev/null || want+=(erofs-utils)
if ((${#want[@]})); then
    echo "Installing: ${want[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${want[@]}" >/dev/null
fi
grep -qw erofs /proc/filesystems || die "this kernel does not offer EROFS"

echo "Building in Release in $build..."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_TESTS=OFF \
    -DKALDERYN_BUILD_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j2 --target kalderyn-cli discfs curvecost window_figure_bench >/dev/null

work=$(mktemp -d "$parent/kalderyn-disc-bench-XXXXXX")
loop=""
cleanup() {
    mountpoint -q "$work/disc" && umount "$work/disc"
    [[ -n $loop ]] && losetup -d "$loop"
    mountpoint -q "$work/fuse" && fusermount3 -u "$work/fuse"
    rm -rf "$work"
    if [[ -n ${memory:-} ]]; then rm -rf "$memory"; fi
}
trap cleanup EXIT
mkdir -p "$work/src/media" "$work/src/big" "$work/fuse" "$work/disc"
head -c $((300 * 1024)) /dev/urandom >"$work/src/media/a300k.bin"
head -c $((700 * 1024)) /dev/urandom >"$work/src/media/b700k.bin"
head -c $((3 * 1024 * 1024)) /dev/urandom >"$work/src/media/c3m.bin"
head -c $((12 * 1024 * 1024)) /dev/urandom >"$work/src/media/d12m.bin"
head -c $((40 * 1024 * 1024)) /dev/urandom >"$work/src/big/big.bin"
mkfs.erofs "$work/disc.erofs" "$work/src" >/dev/null
# A long idle time: the rounds follow one another without spinning the disc down.
"$build/bench/discfs" "$work/fuse" -o "image=$work/disc.erofs,inner_rate=$inner_rate,idle_ms=60000"
loop=$(losetup --direct-io=on --read-only --find --show "$work/fuse/disc.img")
echo 128 >"/sys/block/${loop#/dev/}/queue/read_ahead_kb"
echo 128 >"/sys/block/${loop#/dev/}/queue/max_sectors_kb"
mount -t erofs -o ro "$loop" "$work/disc"
# Read from memory, the samples' cost is largest next to the reading's own.
memory=$(mktemp -d /dev/shm/kalderyn-disc-bench-XXXXXX)
head -c $((64 * 1024 * 1024)) /dev/urandom >"$memory/local.bin"

/usr/bin/python3 "$repo/bench/disc.py" --cli "$build/cli/kalderyn-cli" --curvecost "$build/bench/curvecost" \
    --disc "$work/disc" --image "$work/disc.erofs" --inner-rate "$inner_rate" --local "$memory/local.bin" \
    --rounds "$rounds" --window "$build/bench/window_figure_bench" --tests "$tests" --results "$results"
