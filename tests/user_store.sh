#!/usr/bin/env bash
# The user's own results file against the test suite: "snapshot" notes what it is (or
# that there is none) before the tests, "check" finds it the same after them. Every test
# runs with folders of its own; one that wrote into the user's history would show here.
#
#   user_store.sh snapshot|check NOTE_FILE
set -euo pipefail
data="${XDG_DATA_HOME:-}"
[[ "$data" == /* ]] || data="$HOME/.local/share"
file="$data/kalderyn/results.sqlite3"
state() {
    for f in "$file" "$file-wal"; do
        if [ -e "$f" ]; then
            printf '%s %s\n' "$f" "$(sha256sum <"$f" | cut -d' ' -f1)"
        else
            printf '%s none\n' "$f"
        fi
    done
}
case "$1" in
snapshot) state >"$2" ;;
check)
    if ! diff <(cat "$2") <(state); then
        echo "the user's results file changed during the tests: $file" >&2
        exit 1
    fi
    ;;
*) exit 2 ;;
esac
