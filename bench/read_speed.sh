#!/usr/bin/env bash
# Reads one large test file with kalderyn-cli and with dd, side by side, the page
# cache dropped before each reading, and prints the speeds and their ratios.
#
#   bench/read_speed.sh [PARENT_DIR] [SIZE_MIB] [ROUNDS]
#
# PARENT_DIR (default /var/tmp) must be on the disk to measure, not on tmpfs.
# KALDERYN_CLI names the program (default build/cli/kalderyn-cli).
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
size_mib="${2:-256}"
rounds="${3:-3}"
cli="${KALDERYN_CLI:-$repo/build/cli/kalderyn-cli}"

die() { echo "read_speed.sh: $*" >&2; exit 1; }
[[ -x "$cli" ]] || die "no kalderyn-cli at $cli (build it, or set KALDERYN_CLI)"
[[ "$size_mib" =~ ^[1-9][0-9]*$ ]] || die "SIZE_MIB must be a positive whole number"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || die "ROUNDS must be a positive whole number"
[[ -d "$parent" ]] || die "no folder $parent"

fstype="$(stat -f -c %T "$parent")"
case "$fstype" in
    tmpfs | ramfs) die "$parent is on $fstype: pick a folder on a real disk" ;;
esac

# --folder reads every entry of the folder, so the test file gets one of its own.
work="$(mktemp -d "$parent/kalderyn-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
file="$work/test.bin"

echo "Writing $size_mib MiB of random data to $file ($fstype)..."
dd if=/dev/urandom of="$file" bs=1M count="$size_mib" status=none conv=fsync
bytes="$(stat -c %s "$file")"

if [[ -w /proc/sys/vm/drop_caches ]] && { sync; echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    cache_method="drop_caches (as root)"
    drop_cache() { sync; echo 3 >/proc/sys/vm/drop_caches; }
else
    # Without root, GNU dd can still ask the kernel to forget this one file.
    cache_method="dd iflag=nocache on the test file (drop_caches not writable)"
    drop_cache() { dd if="$file" iflag=nocache count=0 status=none; }
fi
echo "Cache dropped with: $cache_method"

# Speed of a dd reading in bytes per ms, the unit kalderyn calls Ko/s.
dd_speed() {
    local line seconds
    line="$(dd if="$file" of=/dev/null bs="$1" 2>&1 | tail -n 1)"
    seconds="$(sed -E 's/.* copied, ([0-9.e+-]+) s,.*/\1/' <<<"$line")"
    awk -v b="$bytes" -v s="$seconds" 'BEGIN { if (s > 0) printf "%d", b / (s * 1000) + 0.5; else print "inf" }'
}

# kalderyn-cli's speed, its milliseconds and whether its own cache drop took effect.
kalderyn_run() {
    local doc status=0
    doc="$("$cli" --json --folder "$work")" || status=$?
    [[ $status -eq 0 ]] || die "kalderyn-cli exited with $status"
    # With one test over one file, the first of each key is the test's own.
    local speed ms dropped
    speed="$(grep -m1 -oE '"speed": [0-9]+' <<<"$doc" | grep -oE '[0-9]+$')"
    ms="$(grep -m1 -oE '"ms": [0-9]+' <<<"$doc" | grep -oE '[0-9]+$')"
    dropped="$(grep -m1 -oE '"cache_dropped": (true|false)' <<<"$doc" | grep -oE '(true|false)$')"
    echo "$speed $ms $dropped"
}

printf '\n%-6s %14s %8s %8s %14s %14s %10s %10s\n' round "kalderyn Ko/s" ms evicted "dd 8K Ko/s" "dd 1M Ko/s" "k/dd 8K" "k/dd 1M"
results=()
for ((round = 1; round <= rounds; ++round)); do
    # The three readings take turns at going first, so that a drive or host that
    # speeds up or slows down during the run does not favour one of them.
    for ((step = 0; step < 3; ++step)); do
        drop_cache
        case $(((round + step) % 3)) in
            0) read -r k_speed k_ms k_dropped < <(kalderyn_run) ;;
            1) d8="$(dd_speed 8192)" ;;
            2) d1m="$(dd_speed 1M)" ;;
        esac
    done
    r8="$(awk -v k="$k_speed" -v d="$d8" 'BEGIN { printf "%.3f", k / d }')"
    r1m="$(awk -v k="$k_speed" -v d="$d1m" 'BEGIN { printf "%.3f", k / d }')"
    printf '%-6s %14s %8s %8s %14s %14s %10s %10s\n' "$round" "$k_speed" "$k_ms" "$k_dropped" "$d8" "$d1m" "$r8" "$r1m"
    results+=("$r8 $r1m")
done

# Medians as well as means: one slow round on a shared host moves a mean a lot.
summary() {
    printf '%s\n' "${results[@]}" | awk -v col="$1" '{ print $col }' | sort -g | awk '
        { v[NR] = $1; sum += $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "median %.3f, mean %.3f", m, sum / NR }'
}
echo
echo "ratio kalderyn/dd bs=8192: $(summary 1) over $rounds rounds"
echo "ratio kalderyn/dd bs=1M:   $(summary 2) over $rounds rounds"
