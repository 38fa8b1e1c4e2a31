#!/usr/bin/env bash
# The results store as it grows: what keeping a result costs beside --no-save, what
# --export costs beside an equivalent sqlite3 -csv query, and the file's size beside its
# data, at 10 and at 10,000 kept results (bench/storesample.h: 4 files and 512 curve
# samples each).
#
#   bash bench/store.sh [PARENT_DIR]      # default /var/tmp; ROUNDS=9 by default
#
# Builds kalderyn-cli and store_fill in build-bench/ (Release, KALDERYN_BUILD_BENCH=ON), or
# uses BUILD=<dir> when given (a tree already configured with KALDERYN_BUILD_BENCH=ON).
# Installs sqlite3 (the reference) and GNU time when missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
parent="${1:-/var/tmp}"
rounds="${ROUNDS:-9}"
build="${BUILD:-$here/build-bench}"

missing=()
command -v sqlite3 >/dev/null || missing+=(sqlite3)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ -z "${BUILD:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALDERYN_BUILD_BENCH=ON \
        -DKALDERYN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target kalderyn-cli store_fill >/dev/null
cli="$build/cli/kalderyn-cli"

data="$(mktemp -d "$parent/kalderyn-storebench-XXXXXX")"
trap 'rm -rf "$data"' EXIT
mkdir "$data/files"
head -c 4000000 /dev/urandom >"$data/files/one.bin"
export XDG_CONFIG_HOME="$data/config"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Wall seconds and peak resident KiB of a command, one line.
timed() { /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1; }

printf '%-8s %10s %10s %8s %12s %12s %10s %12s %12s %10s\n' results file-MB data-MB ratio \
    keep-s no-save-s keep/no csv-s sqlite3-s csv/sql
for count in 10 10000; do
    home="$data/h$count"
    read -r fileBytes dataBytes < <("$build/bench/store_fill" "$home" "$count")
    export XDG_DATA_HOME="$home"
    db="$home/kalderyn/results.sqlite3"
    : >"$data/keep" && : >"$data/nosave" && : >"$data/csv" && : >"$data/sql" && : >"$data/csvmem" && : >"$data/sqlmem"
    for round in $(seq "$rounds"); do
        # The two in turn, the order turned every round.
        for which in $([ $((round % 2)) -eq 0 ] && echo "keep nosave" || echo "nosave keep"); do
            if [ "$which" = keep ]; then
                timed "$cli" --folder "$data/files" | cut -d' ' -f1 >>"$data/keep"
            else
                timed "$cli" --no-save --folder "$data/files" | cut -d' ' -f1 >>"$data/nosave"
            fi
        done
        read -r s m < <(timed "$cli" --export "$data/out.csv")
        echo "$s" >>"$data/csv"; echo "$m" >>"$data/csvmem"
        read -r s m < <(timed sqlite3 -csv -readonly -cmd ".output $data/out-sql.csv" "$db" \
            "SELECT r.id, r.taken_utc, r.program, r.version, r.kind, CAST(r.mount_point AS TEXT), CAST(r.label AS TEXT),
                    r.uuid, CAST(r.drive AS TEXT), r.test_number, r.bytes, r.ms, r.ns, r.speed, r.factor, r.speed_exact,
                    (SELECT group_concat(CAST(f.path AS TEXT), char(10)) FROM result_file f WHERE f.result_id = r.id),
                    r.access_average_ms, r.access_lowest_ms, r.access_highest_ms, r.access_third_stroke_ms,
                    r.access_full_stroke_ms, r.scan_mode, r.scan_start_kos, r.scan_end_kos, r.scan_lowest_kos,
                    r.scan_highest_kos, r.scan_pattern, r.scan_fit, r.spin_up_ms
             FROM result r ORDER BY r.taken_utc DESC, r.id DESC")
        echo "$s" >>"$data/sql"; echo "$m" >>"$data/sqlmem"
    done
    read -r s jsonMem < <(timed "$cli" --export "$data/out.json")
    keep=$(median <"$data/keep"); nosave=$(median <"$data/nosave")
    csv=$(median <"$data/csv"); sql=$(median <"$data/sql")
    awk -v c="$count" -v f="$fileBytes" -v d="$dataBytes" -v k="$keep" -v n="$nosave" -v e="$csv" -v q="$sql" \
        'BEGIN { printf "%-8s %10.1f %10.1f %8.2f %12.3f %12.3f %10.2f %12.3f %12.3f %10.2f\n",
                 c, f / 1e6, d / 1e6, f / d, k, n, k / n, e, q, (q > 0 ? e / q : 0) }'
    printf '         peak KiB: csv export %s, sqlite3 %s, json export %s\n' \
        "$(median <"$data/csvmem")" "$(median <"$data/sqlmem")" "$jsonMem"
done
