#!/usr/bin/env bash
# The first command on a fresh machine (bash scripts/run.sh), and the parts it is made
# of, each against its reference:
#  - apt: what each set of scripts/deps.sh installs (cli: run.sh without a display;
#    run: run.sh with one; all: test.sh), counted on a Debian 12 minbase system made
#    with debootstrap in a folder (packages, download and installed size, from apt's
#    own figures);
#  - build: the two programs from nothing (no ccache), as the programs preset was
#    (RelWithDebInfo) and as it is (Release, precompiled headers), and kalderyn-cli
#    alone as the cli preset builds it; wall and processor time;
#  - first: the whole first command without a display, run as root in a fresh minbase
#    system (the repository's HEAD copied in): bash scripts/run.sh --lang en --folder
#    on two files, timed from start to its measurement; then the same for the commit
#    REFERENCE (default: main) in another fresh system, and the ratio.
# Prints a Markdown section; BENCH_RESULTS=FILE appends it there.
#
#   sudo bash bench/first_command.sh [CHROOT]   (default /var/tmp/kalderyn-minbase)
#   ONLY=apt|build picks one part; JOBS (default: nproc) the build's jobs.
set -euo pipefail
export LC_ALL=C
repo="$(cd "$(dirname "$0")/.." && pwd)"
chroot_dir="${1:-/var/tmp/kalderyn-minbase}"
only="${ONLY:-}"
jobs="${JOBS:-$(nproc)}"
out=()

# The package lists as scripts/deps.sh has them.
sets=$(sed -n '/^run_packages=(/,/^)/p; /^test_packages=(/,/^)/p' "$repo/scripts/deps.sh")
sets=$(sed -n '/^cli_packages=(/,/^)/p' "$repo/scripts/deps.sh")$'\n'"$sets"
cli_set=$(bash -c "$sets"$'\n''echo "${cli_packages[@]}"')
run_set=$(bash -c "$sets"$'\n''echo "${run_packages[@]}"')
all_set=$(bash -c "$sets"$'\n''echo "${run_packages[@]} ${test_packages[@]}"')

# apt's figures for installing packages on the chroot, without installing: count,
# download MB, installed MB.
apt_figures() {
    local said
    said=$(chroot "$chroot_dir" apt-get install --no-install-recommends --assume-no $1 2>&1 || true)
    local count download installed
    count=$(echo "$said" | sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\2/p')
    download=$(echo "$said" | sed -n 's/^Need to get \([0-9.,]* [kMG]B\).*/\1/p')
    installed=$(echo "$said" | sed -n 's/^After this operation, \([0-9.,]* [kMG]B\) of additional.*/\1/p')
    echo "$count|$download|$installed"
}

if [[ -z "$only" || "$only" == apt ]]; then
    if [[ ! -x "$chroot_dir/usr/bin/apt-get" ]]; then
        command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap >/dev/null; }
        echo "Making a Debian 12 minbase system in $chroot_dir ..." >&2
        debootstrap --variant=minbase bookworm "$chroot_dir" http://deb.debian.org/debian >/dev/null
    fi
    chroot "$chroot_dir" apt-get update -qq
    IFS='|' read -r cli_count cli_download cli_installed <<<"$(apt_figures "$cli_set")"
    IFS='|' read -r run_count run_download run_installed <<<"$(apt_figures "$run_set")"
    IFS='|' read -r all_count all_download all_installed <<<"$(apt_figures "$all_set")"
    out+=("### What apt installs on a fresh Debian 12 minbase system" ""
          "\`debootstrap --variant=minbase bookworm\`, then apt's own figures for \`apt-get install --no-install-recommends\` of each set of \`scripts/deps.sh\`:" ""
          "| set | packages | download | installed |" "|---|---|---|---|"
          "| cli (\`scripts/run.sh\`, no display) | $cli_count | $cli_download | $cli_installed |"
          "| run (\`scripts/run.sh\`, a display) | $run_count | $run_download | $run_installed |"
          "| all (\`scripts/test.sh\`) | $all_count | $all_download | $all_installed |" "")
fi

# The programs built from nothing in a folder of their own, no compiler cache.
build_once() { # build_type pch folder targets [cmake options] -> "wall cpu"
    rm -rf "$3"
    cmake -S "$repo" -B "$3" -G Ninja -DCMAKE_BUILD_TYPE="$1" -DKALDERYN_BUILD_TESTS=OFF \
        -DKALDERYN_PCH="$2" "${@:5}" >/dev/null
    local start end
    start=$(date +%s.%N)
    local cpu
    cpu=$( { /usr/bin/time -f '%U %S' cmake --build "$3" -j"$jobs" --target $4 >/dev/null; } 2>&1 |
        tail -n 1 | awk '{ print $1 + $2 }')
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') $cpu"
}
if [[ -z "$only" || "$only" == build ]]; then
    [[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
    scratch=$(mktemp -d -p /var/tmp kalderyn-build.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    # BUILDS picks rows: before (RelWithDebInfo, no precompiled headers: the programs
    # preset as it was), off (Release, none), on (Release with them: the preset now).
    out+=("### Building the two programs from nothing" ""
          "\`kalderyn\` and \`kalderyn-cli\` (what \`scripts/run.sh\` builds), $jobs jobs, no compiler cache, on $(nproc) processors:" ""
          "| build | wall s | processor s | processor / before |" "|---|---|---|---|")
    before_cpu=""
    for row in ${BUILDS:-before off on cli}; do
        targets="kalderyn kalderyn-cli" extra=""
        case "$row" in
            before) type=RelWithDebInfo pch=OFF name="RelWithDebInfo, no precompiled headers (before)" ;;
            off) type=Release pch=OFF name="Release, no precompiled headers" ;;
            on) type=Release pch=ON name="Release, precompiled headers (the programs preset)" ;;
            cli) type=Release pch=ON name="kalderyn-cli alone, without Qt (the cli preset)" targets=kalderyn-cli
                 extra=-DKALDERYN_CLI_ONLY=ON ;;
            *) echo "unknown build $row" >&2; exit 2 ;;
        esac
        read -r wall cpu <<<"$(build_once "$type" "$pch" "$scratch/$row" "$targets" $extra)"
        [[ "$row" == before ]] && before_cpu=$cpu
        ratio=""
        [[ -n "$before_cpu" ]] && ratio=$(awk -v a="$cpu" -v b="$before_cpu" 'BEGIN { printf "%.2f", a / b }')
        out+=("| $name | $wall | $cpu | $ratio |")
        rm -rf "${scratch:?}/$row"
    done
    out+=("")
fi

# The first command without a display in a fresh minbase system, for one commit:
# "status seconds".
first_command() { # commit folder
    local fresh=$2
    rm -rf "$fresh"
    echo "Making a fresh Debian 12 minbase system in $fresh ..." >&2
    debootstrap --variant=minbase bookworm "$fresh" http://deb.debian.org/debian >/dev/null
    mkdir -p "$fresh/root/kalderyn" "$fresh/root/files"
    git -C "$repo" archive "$1" | tar -x -C "$fresh/root/kalderyn"
    head -c 3000000 /dev/urandom >"$fresh/root/files/a.bin"
    head -c 700000 /dev/urandom >"$fresh/root/files/b.bin"
    mount -t proc proc "$fresh/proc"
    echo "Running the first command of $1 there ..." >&2
    chroot "$fresh" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb bash -c '
        cd /root/kalderyn
        start=$(date +%s.%N)
        bash scripts/run.sh --lang en --folder /root/files >/root/result.txt 2>/root/progress.txt
        status=$?
        end=$(date +%s.%N)
        echo "$status $(awk -v a="$start" -v b="$end" "BEGIN { printf \"%.0f\", b - a }")"'
    umount "$fresh/proc"
}
if [[ -z "$only" || "$only" == first ]]; then
    reference="${REFERENCE:-main}"
    read -r status seconds <<<"$(first_command HEAD "$chroot_dir-first")"
    read -r ref_status ref_seconds <<<"$(first_command "$reference" "$chroot_dir-reference")"
    out+=("### The first command on a fresh Debian 12 minbase system, no display" ""
          "\`bash scripts/run.sh --lang en --folder DIR\` as root in a fresh \`debootstrap --variant=minbase bookworm\` system each (apt's download and unpacking over this machine's network, the build, the measurement), one after the other:" ""
          "| sources | exit status | seconds |" "|---|---|---|"
          "| $(git -C "$repo" rev-parse --short HEAD) (HEAD) | $status | $seconds |"
          "| $(git -C "$repo" rev-parse --short "$reference") ($reference) | $ref_status | $ref_seconds |"
          "| HEAD / $reference | | $(awk -v a="$seconds" -v b="$ref_seconds" 'BEGIN { printf "%.2f", a / b }') |" "")
fi

printf '%s\n' "${out[@]}"
if [[ -n "${BENCH_RESULTS:-}" ]]; then
    { echo "## The first command ($(date -u +%Y-%m-%d), $(nproc) processors)"; echo; printf '%s\n' "${out[@]}"; } >>"$BENCH_RESULTS"
fi
