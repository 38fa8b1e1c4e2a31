#!/usr/bin/env bash
# The manual page of kalderyn-cli as man shows it at 80 columns: no warning from the
# formatter, no line past 80 columns, every JSON key that --help lists alone at the
# start of a line, every option of --help described, and no option that --help does
# not list (--help is made from the program's table of options).
#   cli_manpage.sh <kalderyn-cli> <kalderyn-cli.1>
set -euo pipefail
program=$1
page=$2
fail() { echo "cli_manpage.sh: $*" >&2; exit 1; }
# Settings and results of the test's own: never those of whoever runs the suite.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
rendered=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" 2>&1 | col -bx)
long=$(echo "$rendered" | LC_ALL=C.UTF-8 grep -E '^.{81}' || true)
[ -z "$long" ] || fail "lines past 80 columns: $long"

help=$(LC_ALL=C.UTF-8 "$program" --help --lang en)
# The JSON section of --help: from its heading to the next empty line after the keys.
json=$(echo "$help" | sed -n '/^JSON document/,/^$/p')
keys=$(echo "$json" | grep -o '"[A-Za-z_]*"' | sort -u | grep -v -x -e '"folder"')
[ -n "$keys" ] || fail "no JSON key found in --help"
for key in $keys; do
    grep -q -E "^ +$key\$" <<<"$rendered" || fail "key $key is not alone on a line of the manual page"
done
# The options as --help lists them: "  --name VALUE" or "  -x, --name".
options=$(echo "$help" | sed -n 's/^  \(-[A-Za-z]\), \(--[a-z-]*\).*/\1, \2/p; s/^  \(--[a-z-]*\).*/\1/p')
[ -n "$options" ] || fail "no option found in --help"
while IFS= read -r option; do
    grep -q -E -- "^ +$option( |\$)" <<<"$rendered" || fail "option $option is not described in the manual page"
done <<<"$options"
# The manual page's OPTIONS and TEST FILES sections describe no option --help lacks.
described=$(echo "$rendered" | sed -n '/^TEST FILES/,/^JSON DOCUMENT/p' | sed -n 's/^ \{7\}\(-[A-Za-z], \)\{0,1\}\(--[a-z-]*\).*/\2/p')
for option in $described; do
    grep -q -E -- "(^|, )$option\$" <<<"$options" || fail "the manual page describes $option, which --help does not list"
done
echo "cli_manpage.sh: $(echo "$keys" | wc -l) keys and every option found at 80 columns"
