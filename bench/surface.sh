#!/usr/bin/env bash
# kalderyn-cli --surface against dd reading the same whole device with direct I/O, side by
# side in each round (the order turning), on loop devices over sparse images of 64 MiB and
# 1 GiB read with direct I/O (losetup --direct-io=on): wall time ratio, the rate each gives
# (the scan's bytes read over its own wall time, dd's bytes over its own), and the peak
# resident size of each (GNU time). Then, on a 64 MiB device-mapper device with an
# unreadable 1 MiB in its middle (a dm "error" target), the scan (--retries 0 --map) against
# `ddrescue -d` (its default passes, no retry) writing its own map. Needs root (loop devices,
# dmsetup). Prints the figures; nothing is written to bench/RESULTS.md.
#
#   sudo bash bench/surface.sh [PARENT_DIR]    # default /var/tmp; ROUNDS=3, BUILD=<configured tree> to reuse one
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
rounds="${ROUNDS:-3}"

die() { echo "surface.sh: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || die "needs root for the loop devices and dmsetup"
[[ -d "$parent" ]] || die "no folder $parent"
want=()
[[ -x /usr/bin/time ]] || want+=(time)
command -v ddrescue >/dev/null || want+=(gddrescue)
command -v dmsetup >/dev/null || want+=(dmsetup)
if ((${#want[@]})); then
    echo "Installing: ${want[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${want[@]}" >/dev/null
fi

if [[ -n ${BUILD:-} ]]; then
    build="$repo/$BUILD"
    cmake --build "$build" -j2 --target kalderyn-cli >/dev/null
else
    build="$repo/build-bench-surface"
    echo "Building in Release in $build..."
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_TESTS=OFF "${launcher[@]}" \
        >/dev/null
    cmake --build "$build" -j2 --target kalderyn-cli >/dev/null
fi
cli="$build/cli/kalderyn-cli"

work=$(mktemp -d "$parent/kalderyn-surface-bench-XXXXXX")
loops=()
dm=""
cleanup() {
    [[ -n $dm ]] && dmsetup remove "$dm" 2>/dev/null
    for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# One timed run: "seconds peak_kib" of the command, its output kept in $work/out.
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
    cat "$work/time" | tail -1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '| image | kalderyn, s | dd, s | kalderyn / dd time | kalderyn, MB/s | dd, MB/s | rate / dd rate | kalderyn RSS, MB | dd RSS, MB |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for mib in 64 1024; do
    truncate -s "${mib}M" "$work/image$mib"
    loop=$(losetup --direct-io=on --find --show "$work/image$mib")
    loops+=("$loop")
    bytes=$(blockdev --getsize64 "$loop")
    : >"$work/k.txt"
    : >"$work/d.txt"
    for ((r = 0; r < rounds; r++)); do
        for tool in $( ((r % 2)) && echo "dd kalderyn" || echo "kalderyn dd"); do
            if [[ $tool == kalderyn ]]; then
                timed "$cli" --json --surface "$loop" >>"$work/k.txt"
                grep -q '"verdict": "good"' "$work/out" || die "the scan of $loop did not end good: $(cat "$work/err")"
            else
                timed dd if="$loop" of=/dev/null iflag=direct bs=1M >>"$work/d.txt"
            fi
        done
    done
    kt=$(cut -d' ' -f1 "$work/k.txt" | median)
    dt=$(cut -d' ' -f1 "$work/d.txt" | median)
    km=$(cut -d' ' -f2 "$work/k.txt" | median)
    dm_kib=$(cut -d' ' -f2 "$work/d.txt" | median)
    awk -v m="$mib" -v b="$bytes" -v kt="$kt" -v dt="$dt" -v km="$km" -v dk="$dm_kib" 'BEGIN {
        if (kt <= 0) kt = 0.01; if (dt <= 0) dt = 0.01   # GNU time counts in 10 ms steps
        printf "| %d MiB | %.2f | %.2f | %.2f | %.0f | %.0f | %.2f | %.1f | %.1f |\n",
            m, kt, dt, kt / dt, b / kt / 1e6, b / dt / 1e6, (b / kt) / (b / dt), km / 1024, dk / 1024 }'
done

if ! grep -qw device-mapper /proc/devices; then
    echo
    echo "Against ddrescue: skipped, this kernel offers no device-mapper (no dm error target)."
    echo "Medians of $rounds rounds; $(nproc) processors; $(uname -r); commit $(git -C "$repo" rev-parse --short HEAD)."
    exit 0
fi
# An unreadable 1 MiB (2048 sectors) in the middle of a 64 MiB device.
truncate -s 64M "$work/worn"
loop=$(losetup --direct-io=on --find --show "$work/worn")
loops+=("$loop")
dm="kalderyn-surface-bench-$$"
printf '0 65536 linear %s 0\n65536 2048 error\n67584 63488 linear %s 67584\n' "$loop" "$loop" | dmsetup create "$dm"
dev="/dev/mapper/$dm"
: >"$work/k.txt"
: >"$work/r.txt"
for ((r = 0; r < rounds; r++)); do
    for tool in $( ((r % 2)) && echo "ddrescue kalderyn" || echo "kalderyn ddrescue"); do
        rm -f "$work/k.map" "$work/r.map"
        if [[ $tool == kalderyn ]]; then
            timed "$cli" --json --retries 0 --surface "$dev" --map "$work/k.map" >>"$work/k.txt"
            grep -q '"verdict": "damaged"' "$work/out" || die "the scan of $dev did not end damaged: $(cat "$work/err")"
        else
            timed ddrescue -d -f -q "$dev" /dev/null "$work/r.map" >>"$work/r.txt"
        fi
    done
done
kbad=$(ddrescuelog -l- -b 512 "$work/k.map" | wc -l)
rbad=$(ddrescuelog -l- -b 512 "$work/r.map" | wc -l)
kt=$(cut -d' ' -f1 "$work/k.txt" | median)
rt=$(cut -d' ' -f1 "$work/r.txt" | median)
km=$(cut -d' ' -f2 "$work/k.txt" | median)
rm_kib=$(cut -d' ' -f2 "$work/r.txt" | median)
echo
printf '| 64 MiB, 1 MiB unreadable | kalderyn, s | ddrescue -d, s | kalderyn / ddrescue | bad sectors (kalderyn map) | bad sectors (ddrescue map) | kalderyn RSS, MB | ddrescue RSS, MB |\n'
printf '|---|---|---|---|---|---|---|---|\n'
awk -v kt="$kt" -v rt="$rt" -v kb="$kbad" -v rb="$rbad" -v km="$km" -v rk="$rm_kib" 'BEGIN {
    if (kt <= 0) kt = 0.01; if (rt <= 0) rt = 0.01
    printf "| dm error target | %.2f | %.2f | %.2f | %d | %d | %.1f | %.1f |\n", kt, rt, kt / rt, kb, rb, km / 1024, rk / 1024 }'
echo
echo "Medians of $rounds rounds; $(nproc) processors; $(uname -r); commit $(git -C "$repo" rev-parse --short HEAD)."
