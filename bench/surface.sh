#!/usr/bin/env bash
# kalderyn-cli --surface side by side with the tools people use for the same reading, each
# pair taking turns within a round (the order turning), medians over the rounds:
#
#  1. A healthy emulated optical drive (discfs, tests/fuse: a CAV drive at a quarter of its
#     times, behind a read-only loop device with direct I/O and an optical drive's 128 KiB
#     queue, as the tests use it): the scan against `dd iflag=direct bs=1M` over the whole
#     device. Time ratio, and the rate each reports (the scan's from its JSON, dd's from
#     its last line) over the other.
#  2. A throttled loop device (a sparse image read with direct I/O, its reads held to
#     THROTTLE_MIB MiB/s by the kernel's block throttle for one control group: cgroup v2
#     io.max where the io controller is there, else v1 blkio.throttle.read_bps_device):
#     the same pair, the same figures, and each rate over the set one.
#  3. A worn emulated disc (discfs with one unreadable and one slow place): the scan
#     (--retries 0 --map) against GNU `ddrescue -d` (its default passes, no retry) writing
#     its own map on the same device; time ratio, and whether both maps give the same bad
#     blocks (ddrescuelog -l-).
#  4. Memory: sparse images of 64 MiB, 1 GiB and 8 GiB on loop devices read with direct
#     I/O (reads cost no device time: the per-read cost is all there is): the scan against
#     dd, time ratio and peak resident size of each (GNU time).
#
# Needs root (loop devices, FUSE, control groups). Prints the figures; nothing is written
# to bench/RESULTS.md.
#
#   sudo bash bench/surface.sh [PARENT_DIR]    # default /var/tmp
#   ROUNDS=3, DISC_MIB=256, THROTTLE_MIB=32, THROTTLED_MIB=256, ONLY=disc,throttle,worn,memory,
#   BUILD=<configured tree with tests> to reuse one (else build-bench-surface, Release), NO_BUILD=1
#   to take its programs as they are
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
rounds="${ROUNDS:-3}"
disc_mib="${DISC_MIB:-256}"
throttle_mib="${THROTTLE_MIB:-32}"
throttled_mib="${THROTTLED_MIB:-256}"
only="${ONLY:-disc,throttle,worn,memory}"

die() { echo "surface.sh: $*" >&2; exit 1; }
wanted() { [[ ",$only," == *",$1,"* ]]; }
[[ $(id -u) -eq 0 ]] || die "needs root for the loop devices, FUSE and the control group"
[[ -d "$parent" ]] || die "no folder $parent"
want=()
[[ -x /usr/bin/time ]] || want+=(time)
command -v ddrescue >/dev/null || want+=(gddrescue)
command -v fusermount3 >/dev/null || want+=(fuse3)
if ((${#want[@]})); then
    echo "Installing: ${want[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${want[@]}" >/dev/null
fi

if [[ -n ${BUILD:-} ]]; then
    build="$repo/$BUILD"
else
    build="$repo/build-bench-surface"
    echo "Building in Release in $build..."
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
fi
[[ -n ${NO_BUILD:-} ]] || cmake --build "$build" -j2 --target kalderyn-cli discfs >/dev/null
cli="$build/cli/kalderyn-cli"
discfs=$(find "$build" -name discfs -type f -perm -u+x | head -1)
[[ -x $cli ]] || die "no kalderyn-cli in $build"

work=$(mktemp -d "$parent/kalderyn-surface-bench-XXXXXX")
loops=()
mounts=()
fuse_pids=()
group=""
cleanup() {
    for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null || true; done
    sleep 0.2
    for m in "${mounts[@]}"; do fusermount3 -u -z "$m" 2>/dev/null || true; done
    for p in "${fuse_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    [[ -n $group ]] && rmdir "$group" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The emulated drive and the readers run ahead of the machine's other work (round-robin
# real-time at the lowest priority), as the tests run them: the drive then answers on time
# on a busy machine. Every one of them mostly waits on the drive.
ahead=()
chrt -r 1 true 2>/dev/null && ahead=(chrt -r 1)

# One timed run of a command in the background of nothing: "wall_ns peak_kib" appended to
# $2, its output in $work/out and $work/err. $1: the control group to run it in, or "".
timed() {
    local cg="$1" into="$2"
    shift 2
    local start end
    start=$(date +%s%N)
    if [[ -n $cg ]]; then
        "${ahead[@]}" /usr/bin/time -f "%M" -o "$work/time" sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cg" "$@" \
            >"$work/out" 2>"$work/err" || true
    else
        "${ahead[@]}" /usr/bin/time -f "%M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
    fi
    end=$(date +%s%N)
    echo "$((end - start)) $(tail -1 "$work/time")" >>"$into"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The rate dd gives on its last line, bytes/s from its bytes and seconds.
dd_rate() { awk '/bytes.*copied/ { r = $1 / $(NF - 3) } END { printf "%.0f\n", r }' "$work/err"; }
# The rate the scan gives in its JSON: ko_s is bytes per ms.
scan_rate() { python3 -c 'import json,sys; print("%.0f" % ((json.load(open(sys.argv[1]))["surface"].get("ko_s") or 0) * 1000))' "$work/out"; }
scan_field() { python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))["surface"]; print(eval(sys.argv[2]))' "$work/out" "$1"; }

# discfs with options on a new mount point, and a read-only loop device over its file with
# direct I/O, 2048-byte sectors and an optical drive's queue, in $disc_loop.
disc_start() {
    local name="$1" options="$2"
    mkdir -p "$work/$name"
    "${ahead[@]}" "$discfs" "$work/$name" -f -o "$options" >"$work/$name.log" 2>&1 &
    fuse_pids+=($!)
    mounts+=("$work/$name")
    for _ in $(seq 500); do
        [[ $(stat -f -c %T "$work/$name" 2>/dev/null) == fuse* ]] && break
        sleep 0.02
    done
    [[ $(stat -f -c %T "$work/$name") == fuse* ]] || die "discfs did not mount: $(cat "$work/$name.log")"
    disc_loop=$(losetup --direct-io=on --read-only --sector-size 2048 --find --show "$work/$name/disc.img")
    loops+=("$disc_loop")
    echo 128 >"/sys/block/${disc_loop#/dev/}/queue/read_ahead_kb"
    echo 128 >"/sys/block/${disc_loop#/dev/}/queue/max_sectors_kb"
}

# The scan against dd over the whole of $1, $rounds rounds, in control group $2 (or "");
# prints a table row: label $3, then time and rate ratios; $4: the set rate (bytes/s) or "".
against_dd() {
    local dev="$1" cg="$2" label="$3" set_rate="$4"
    local bytes
    bytes=$(blockdev --getsize64 "$dev")
    : >"$work/k.txt"; : >"$work/d.txt"; : >"$work/kr.txt"; : >"$work/dr.txt"
    worn_runs=0
    for ((r = 0; r < rounds; r++)); do
        for tool in $( ((r % 2)) && echo "dd kalderyn" || echo "kalderyn dd"); do
            sleep 0.5 # the drive idles between readings alike: each starts with its spin-up
            if [[ $tool == kalderyn ]]; then
                timed "$cg" "$work/k.txt" "$cli" --json --no-save --surface "$dev"
                # A healthy device: never unreadable, never cut. On a busy machine a read of the
                # emulated drive can wait long enough to count as slow: counted, not fatal.
                verdict=$(scan_field 's["verdict"]')
                [[ $verdict == good || $verdict == worn ]] || die "the scan of $dev ended $verdict: $(cat "$work/err")"
                [[ $verdict == good ]] || worn_runs=$((worn_runs + 1))
                scan_rate >>"$work/kr.txt"
            else
                timed "$cg" "$work/d.txt" dd if="$dev" of=/dev/null iflag=direct bs=1M
                dd_rate >>"$work/dr.txt"
            fi
        done
    done
    local kt dt kr dr
    kt=$(cut -d' ' -f1 "$work/k.txt" | median)
    dt=$(cut -d' ' -f1 "$work/d.txt" | median)
    kr=$(median <"$work/kr.txt")
    dr=$(median <"$work/dr.txt")
    # Per round ratios too: the spread.
    local ratios
    ratios=$(paste -d' ' <(cut -d' ' -f1 "$work/k.txt") <(cut -d' ' -f1 "$work/d.txt") |
        awk '{ printf "%s%.3f", (NR > 1 ? " " : ""), $1 / $2 }')
    awk -v l="$label" -v b="$bytes" -v kt="$kt" -v dt="$dt" -v kr="$kr" -v dr="$dr" -v s="$set_rate" -v rr="$ratios" 'BEGIN {
        printf "| %s | %.2f | %.2f | **%.3f** (%s) | %.1f | %.1f | **%.3f** | %s |\n", l, kt / 1e9, dt / 1e9, kt / dt, rr,
            kr / 1e6, dr / 1e6, kr / dr,
            (s == "" ? "–" : sprintf("%.3f / %.3f", kr / s, dr / s)) }'
    ((worn_runs == 0)) || echo "($worn_runs of the $rounds scans found a slow read on the healthy device: the machine's load)"
}

header_dd() {
    echo
    printf '| device | kalderyn, s | dd, s | kalderyn / dd time (each round) | kalderyn rate, MB/s | dd rate, MB/s | rate / dd rate | rates / set rate (kalderyn / dd) |\n'
    printf '|---|---|---|---|---|---|---|---|\n'
}

if wanted disc; then
    [[ -x $discfs ]] || die "no discfs in $build (FUSE 3 development files missing at configure?)"
    truncate -s "${disc_mib}M" "$work/disc.img"
    disc_start healthy "image=$work/disc.img,kind=cav,time_scale=0.25"
    loop=$disc_loop
    echo
    echo "Healthy emulated drive: discfs, CAV, ${disc_mib} MiB, time_scale 0.25 ($rounds rounds)"
    header_dd
    against_dd "$loop" "" "discfs CAV, ${disc_mib} MiB" ""
fi

if wanted throttle; then
    truncate -s "${throttled_mib}M" "$work/throttled.img"
    loop=$(losetup --direct-io=on --find --show "$work/throttled.img")
    loops+=("$loop")
    number=$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ')
    rate=$((throttle_mib * 1024 * 1024))
    kind=""
    if [[ -f /sys/fs/cgroup/cgroup.controllers ]] && grep -qw io /sys/fs/cgroup/cgroup.controllers; then
        echo +io >/sys/fs/cgroup/cgroup.subtree_control 2>/dev/null || true
        group="/sys/fs/cgroup/kalderyn-surface-bench-$$"
        mkdir "$group" && echo "$number rbps=$rate" >"$group/io.max" && kind="cgroup v2 io.max" ||
            { rmdir "$group" 2>/dev/null; group=""; }
    fi
    if [[ -z $kind && -d /sys/fs/cgroup/blkio ]]; then
        group="/sys/fs/cgroup/blkio/kalderyn-surface-bench-$$"
        mkdir "$group" && echo "$number $rate" >"$group/blkio.throttle.read_bps_device" &&
            kind="cgroup v1 blkio.throttle.read_bps_device" || { rmdir "$group" 2>/dev/null; group=""; }
    fi
    echo
    if [[ -z $kind ]]; then
        echo "Throttled loop device: not measured, no block throttle here (neither cgroup v2 io.max nor v1 blkio)."
    else
        echo "Throttled loop device: sparse ${throttled_mib} MiB image, direct I/O, ${throttle_mib} MiB/s by $kind ($rounds rounds)"
        header_dd
        against_dd "$loop" "$group" "loop, ${throttle_mib} MiB/s" "$rate"
    fi
fi

if wanted worn; then
    [[ -x $discfs ]] || die "no discfs in $build"
    # 64 MiB; unreadable: 128 KiB at 24 MiB; slow: 256 KiB at 40 MiB.
    truncate -s 64M "$work/worn.img"
    bad_from=$((24 * 1048576)); bad_to=$((bad_from + 131072))
    slow_from=$((40 * 1048576)); slow_to=$((slow_from + 262144))
    disc_start worn "image=$work/worn.img,kind=cav,time_scale=0.25,fail_ms=100,slow_ms=400,unreadable=$bad_from-$bad_to,slow=$slow_from-$slow_to"
    loop=$disc_loop
    # k0: the scan with --retries 0 (it narrows each failed area to the block from both
    # edges and leaves the inside "non-scraped"); k1: its default, --retries 1 (every
    # unreadable block read once more alone, as ddrescue's scraping reads each); rd:
    # ddrescue -d, its default passes (copy, trim, scrape; no retry pass); r1: ddrescue -d -r1,
    # which then reads every bad sector once more.
    for t in k0 k1 rd r1; do : >"$work/$t.txt"; done
    same_any=yes; same_exact=yes
    tools=(k0 k1 rd r1)
    for ((r = 0; r < rounds; r++)); do
        for ((i = 0; i < 4; i++)); do
            tool=${tools[$(((i + r) % 4))]}
            sleep 0.5
            rm -f "$work/$tool.map"
            if [[ $tool == rd ]]; then
                timed "" "$work/rd.txt" ddrescue -d -b 2048 -f -q "$loop" /dev/null "$work/rd.map"
            elif [[ $tool == r1 ]]; then
                timed "" "$work/r1.txt" ddrescue -d -r1 -b 2048 -f -q "$loop" /dev/null "$work/r1.map"
            else
                timed "" "$work/$tool.txt" "$cli" --json --no-save --retries "${tool#k}" --surface "$loop" --map "$work/$tool.map"
                [[ $(scan_field 's["verdict"]') == damaged ]] || die "the scan of $loop did not end damaged: $(cat "$work/err")"
                slow_found=$(scan_field '" ".join("%d+%d" % (a["position_bytes"], a["bytes"]) for a in s["slow"])')
            fi
            # Every block the map says failed ('*', '/' or '-'), and those failed when read alone ('-').
            ddrescuelog -b 2048 "-l*/-" "$work/$tool.map" >"$work/$tool.any"
            ddrescuelog -b 2048 -l- "$work/$tool.map" >"$work/$tool.bad"
        done
        for t in k0 k1 r1; do cmp -s "$work/$t.any" "$work/rd.any" || same_any=no; done
        cmp -s "$work/k1.bad" "$work/rd.bad" || same_exact=no
    done
    expected=$(((bad_to - bad_from) / 2048))
    echo
    echo "Worn emulated disc: discfs, CAV, 64 MiB, time_scale 0.25; unreadable $bad_from-$bad_to ($expected blocks of 2048 bytes; fail_ms 100: 25 ms a failed read), slow $slow_from-$slow_to (slow_ms 400); $rounds rounds"
    echo
    printf '| run | seconds | over ddrescue -d (each round) | failed blocks in its map (*, / or -) | of them bad sectors (-) |\n'
    printf '|---|---|---|---|---|\n'
    rt=$(cut -d' ' -f1 "$work/rd.txt" | median)
    for t in k0 k1 rd r1; do
        case $t in
        k0) label="kalderyn --retries 0" ;;
        k1) label="kalderyn (--retries 1, its default)" ;;
        rd) label="ddrescue -d -b 2048" ;;
        r1) label="ddrescue -d -r1 -b 2048" ;;
        esac
        kt=$(cut -d' ' -f1 "$work/$t.txt" | median)
        ratios=$(paste -d' ' <(cut -d' ' -f1 "$work/$t.txt") <(cut -d' ' -f1 "$work/rd.txt") |
            awk '{ printf "%s%.3f", (NR > 1 ? " " : ""), $1 / $2 }')
        awk -v l="$label" -v kt="$kt" -v rt="$rt" -v rr="$ratios" -v a="$(wc -l <"$work/$t.any")" -v b="$(wc -l <"$work/$t.bad")" 'BEGIN {
            printf "| %s | %.2f | **%.3f** (%s) | %d | %d |\n", l, kt / 1e9, kt / rt, rr, a, b }'
    done
    echo
    echo "Same failed blocks as ddrescue's map in every round: $same_any; the default scan's bad sectors the same as ddrescue's: $same_exact; slow area the scan found: ${slow_found:-none} (placed: $slow_from+$((slow_to - slow_from)))."
fi

if wanted memory; then
    echo
    echo "Sparse images on direct-I/O loop devices (no device time; $rounds rounds)"
    echo
    printf '| image | kalderyn, s | dd, s | kalderyn / dd time (each round) | kalderyn RSS, MB | dd RSS, MB |\n'
    printf '|---|---|---|---|---|---|\n'
    for mib in 64 1024 8192; do
        truncate -s "${mib}M" "$work/image$mib"
        loop=$(losetup --direct-io=on --find --show "$work/image$mib")
        loops+=("$loop")
        : >"$work/k.txt"; : >"$work/d.txt"
        for ((r = 0; r < rounds; r++)); do
            for tool in $( ((r % 2)) && echo "dd kalderyn" || echo "kalderyn dd"); do
                if [[ $tool == kalderyn ]]; then
                    timed "" "$work/k.txt" "$cli" --json --no-save --surface "$loop"
                    verdict=$(scan_field 's["verdict"]')
                    [[ $verdict == good || $verdict == worn ]] || die "the scan of $loop ended $verdict: $(cat "$work/err")"
                else
                    timed "" "$work/d.txt" dd if="$loop" of=/dev/null iflag=direct bs=1M
                fi
            done
        done
        ratios=$(paste -d' ' <(cut -d' ' -f1 "$work/k.txt") <(cut -d' ' -f1 "$work/d.txt") |
            awk '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 / $2 }')
        kt=$(cut -d' ' -f1 "$work/k.txt" | median)
        dt=$(cut -d' ' -f1 "$work/d.txt" | median)
        km=$(cut -d' ' -f2 "$work/k.txt" | median)
        dk=$(cut -d' ' -f2 "$work/d.txt" | median)
        awk -v m="$mib" -v kt="$kt" -v dt="$dt" -v rr="$ratios" -v km="$km" -v dk="$dk" 'BEGIN {
            printf "| %d MiB | %.3f | %.3f | %.2f (%s) | %.1f | %.1f |\n", m, kt / 1e9, dt / 1e9, kt / dt, rr, km / 1024, dk / 1024 }'
        losetup -d "$loop"
        rm -f "$work/image$mib"
    done
fi

echo
echo "Medians of $rounds rounds; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); $(uname -r); commit $(git -C "$repo" rev-parse --short HEAD)${ahead:+; readers and discfs under ${ahead[*]}}."
