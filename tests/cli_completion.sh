#!/usr/bin/env bash
# The bash completion of kalderyn-cli: it offers every option that --help lists and
# no other, the values each option takes, and folders after --folder and --search.
# usage: cli_completion.sh KALDERYN_CLI COMPLETION_SCRIPT
set -euo pipefail
cli=$1
source "$2"

complete_line() { # words...; the last one is the word being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kalderyn_cli
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|'
}
failures=0
expect() { # name expected actual
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}

listed=$("$cli" --help | sed -n 's/^  \(--[a-z]*\).*/\1/p' | sort | tr '\n' '|')
expect "--help lists the options" "--folder" "$(grep -o -- --folder <<<"$listed")"
expect "options offered are those of --help" "$listed" "$(complete_line kalderyn-cli --)"
expect "--lang values" "en|fr|" "$(complete_line kalderyn-cli --lang '')"
expect "--lang=values" "en|" "$(complete_line kalderyn-cli --lang = e)"
expect "no --search after --folder" "--curve|--help|--json|--lang|--tests|--version|" \
    "$(complete_line kalderyn-cli --folder /tmp --)"
expect "an option is offered once" "--json|" "$(complete_line kalderyn-cli --lang fr --j)"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/disc one" "$dir/disk2"
touch "$dir/file"
expect "files after --curve" "$dir/file|" "$(complete_line kalderyn-cli --curve "$dir/f")"
expect "folders only after --search" "$dir/disc one|$dir/disk2|" "$(complete_line kalderyn-cli --search "$dir/d")"

[ "$failures" -eq 0 ] && echo "completion: all cases passed"
exit "$failures"
