#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with the address and undefined-behaviour
# sanitizers) and runs each for a fixed time, starting from its committed seed
# corpus in tests/fuzz/corpus/<target>/. New inputs go to a scratch folder, so the
# committed corpus stays as it is; an input that fails is saved under
# build-fuzz/artifacts/ and the script fails.
#
#   bash scripts/fuzz.sh [seconds per target] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-25}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in tests/fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
for target in "${targets[@]}"; do
    [ -d "tests/fuzz/corpus/$target" ] || { echo "fuzz.sh: no seed corpus for $target" >&2; exit 1; }
done

bash scripts/deps.sh all
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

artifacts="$PWD/build-fuzz/artifacts"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"

failed=()
for target in "${targets[@]}"; do
    mkdir -p "$scratch/$target"
    log="$artifacts/$target.log"
    echo "== $target: ${seconds} s"
    if ./build-fuzz/tests/fuzz/"$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" \
        "$scratch/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "   ${runs:-?} inputs run, no failure"
    else
        echo "   FAILED; input saved under $artifacts, log in $log" >&2
        grep -E 'property failed|ERROR:|SUMMARY:|^artifact_prefix|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: failures in ${failed[*]}" >&2
    exit 1
fi
