#!/usr/bin/env bash
# Lays out the C++ sources as .clang-format says, with Debian 12's clang-format (14).
#   format.sh          rewrites every file that differs
#   format.sh --check  changes nothing; names each file that differs and fails
# The files are those git tracks, or, outside a git checkout, those under the source
# folders.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = --check ] && check=1

formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
    echo "SKIPPED format: clang-format is not installed (scripts/deps.sh installs it)"
    exit 77
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find app bench cli core platform tests tools ui -name '*.cpp' -o -name '*.h' | sort)
fi

if [ "$check" -eq 0 ]; then
    "$formatter" -i "${files[@]}"
    exit 0
fi
differ=()
for file in "${files[@]}"; do
    "$formatter" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done
if [ ${#differ[@]} -gt 0 ]; then
    echo "Not laid out as .clang-format says (bash scripts/format.sh mends them):"
    printf '  %s\n' "${differ[@]}"
    exit 1
fi
