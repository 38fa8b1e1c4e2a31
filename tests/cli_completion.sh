#!/usr/bin/env bash
# The completions of kalderyn-cli for bash, zsh and fish, as made at build time from
# its table of options: each offers every option that --help lists and no other, each
# once and not beside one it excludes, the values each option takes, folders after
# --folder and --search, files after --curve, and nothing after --.
# usage: cli_completion.sh KALDERYN_CLI COMPLETION_FOLDER
set -euo pipefail
cli=$1
folder=$2

failures=0
expect() { # name expected actual
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}
joined() { sort | tr '\n' '|'; }

# The long options --help lists, "  -h, --help" lines included.
listed=$("$cli" --help --lang en | sed -n 's/^  \(-[A-Za-z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' | joined)
expect "--help lists the options" "--folder" "$(grep -o -- --folder <<<"$listed")"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/disc one" "$dir/disk2"
touch "$dir/file"

# bash
source "$folder/kalderyn-cli.bash"
bash_complete() { # words...; the last one is the word being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kalderyn_cli
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | joined
}
expect "bash: options offered are those of --help" "$listed" "$(bash_complete kalderyn-cli --)"
expect "bash: --lang values" "en|fr|" "$(bash_complete kalderyn-cli --lang '')"
expect "bash: --lang=values" "en|" "$(bash_complete kalderyn-cli --lang = e)"
expect "bash: --curve-format values" "csv|svg|" "$(bash_complete kalderyn-cli --curve-format '')"
expect "bash: no --search after --folder" "--curve|--curve-format|--help|--json|--lang|--no-save|--tests|--version|" \
    "$(bash_complete kalderyn-cli --folder /tmp --)"
expect "bash: an option is offered once" "--json|" "$(bash_complete kalderyn-cli --lang fr --j)"
expect "bash: -V counts as --version" "" "$(bash_complete kalderyn-cli -V --ver)"
expect "bash: nothing after --" "" "$(bash_complete kalderyn-cli -- --)"
expect "bash: files after --curve" "$dir/file|" "$(bash_complete kalderyn-cli --curve "$dir/f")"
expect "bash: folders only after --search" "$dir/disc one|$dir/disk2|" \
    "$(bash_complete kalderyn-cli --search "$dir/d")"

# fish: its own completion engine, on the generated script.
fish_complete() { # LANG line
    LC_ALL= LC_MESSAGES= LANG=$1 fish --no-config -c "source '$folder/kalderyn-cli.fish'; complete -C '$2'" | cut -f1 | joined
}
fish_description() { # LANG line: the description of the first offer
    LC_ALL= LC_MESSAGES= LANG=$1 fish --no-config -c "source '$folder/kalderyn-cli.fish'; complete -C '$2'" | head -n 1 | cut -f2
}
if command -v fish >/dev/null; then
    expect "fish: options offered are those of --help" "$listed" "$(fish_complete en_US.UTF-8 'kalderyn-cli --')"
    expect "fish: --lang values" "en|fr|" "$(fish_complete en_US.UTF-8 'kalderyn-cli --lang ')"
    expect "fish: --lang=values" "--lang=en|" "$(fish_complete en_US.UTF-8 'kalderyn-cli --lang=e')"
    expect "fish: no --search after --folder" "--curve|--curve-format|--help|--json|--lang|--no-save|--tests|--version|" \
        "$(fish_complete en_US.UTF-8 'kalderyn-cli --folder /tmp --')"
    expect "fish: an option is offered once" "--json|" "$(fish_complete en_US.UTF-8 'kalderyn-cli --lang fr --j')"
    expect "fish: nothing after --" "" "$(fish_complete en_US.UTF-8 'kalderyn-cli -- --')"
    expect "fish: files after --curve" "$dir/file|" "$(fish_complete en_US.UTF-8 "kalderyn-cli --curve $dir/f")"
    expect "fish: folders only after --search" "$dir/disc one/|$dir/disk2/|" \
        "$(fish_complete en_US.UTF-8 "kalderyn-cli --search $dir/d")"
    expect "fish: English descriptions" "write the read curves (SVG or CSV)" \
        "$(fish_description en_US.UTF-8 'kalderyn-cli --cu')"
    expect "fish: French descriptions where no locale is set" "écrire les courbes de lecture (SVG ou CSV)" \
        "$(fish_description '' 'kalderyn-cli --cu')"
else
    echo "SKIPPED fish: fish is not installed"
fi

# zsh: the specs the script gives _arguments, which does the rest.
zsh_specs() { # LANG
    LC_ALL= LC_MESSAGES= LANG=$1 zsh -f -c "_arguments() { print -rl -- \"\$@\" }; source '$folder/_kalderyn-cli'"
}
if command -v zsh >/dev/null; then
    zsh -n "$folder/_kalderyn-cli" || expect "zsh: script reads" "" "syntax error"
    expect "zsh: options offered are those of --help" "$listed" \
        "$(zsh_specs en_US.UTF-8 | sed -n 's/^([^)]*)\(--[a-z-]*\).*/\1/p' | joined)"
    expect "zsh: --folder and --search exclude each other, the commands on kept results, the drive's tests and the surface scan" \
        "(--folder --search --history --place --show --compare --export --forget --forget-all --scan --access --surface --retries --map)--folder=|(--search --folder --history --place --show --compare --export --forget --forget-all --scan --access --surface --retries --map)--search=|" \
        "$(zsh_specs en_US.UTF-8 | grep -o -E '^\([^)]*\)--(folder|search)=' | joined)"
    expect "zsh: --lang values" "(fr en)" "$(zsh_specs en_US.UTF-8 | grep -- ')--lang=' | grep -o '(fr en)$')"
    expect "zsh: folders after --search" ":_files -/" "$(zsh_specs en_US.UTF-8 | grep -- ')--search=' | grep -o ':_files -/$')"
    expect "zsh: --help ends the line" "(- *)--help|(- *)-h|" \
        "$(zsh_specs en_US.UTF-8 | grep -o -E '^\(- \*\)(--help|-h)' | joined)"
    expect "zsh: French descriptions in French" "1" "$(zsh_specs fr_FR.UTF-8 | grep -c 'courbes de lecture')"
else
    echo "SKIPPED zsh: zsh is not installed"
fi

[ "$failures" -eq 0 ] && echo "completion: all cases passed"
exit "$failures"
