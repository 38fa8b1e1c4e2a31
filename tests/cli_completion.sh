#!/usr/bin/env bash
# The completions of kalderyn-cli for bash, zsh and fish, as made at build time from
# its table of options, each driven through the shell's own completion engine (zsh's
# through zpty): each offers every option that --help lists and no other, each once and
# not beside one it excludes (no command on the kept results beside another), the
# values each option takes (--scan: its modes or a path, then after a mode the path),
# folders after --folder and --search, files after --curve, and nothing after --.
# usage: cli_completion.sh KALDERYN_CLI COMPLETION_FOLDER
set -euo pipefail
cli=$1
folder=$(cd "$2" && pwd)
# Settings and results of the test's own: never those of whoever runs the suite.
home=$(mktemp -d)
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"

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
trap 'rm -rf "$dir" "$home"' EXIT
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
expect "bash: --scan offers its modes and paths" "disc one|disk2|file|full|quick|" \
    "$(cd "$dir" && bash_complete kalderyn-cli --scan '')"
expect "bash: a path after --scan's mode" "$dir/disc one|$dir/disk2|$dir/file|" \
    "$(bash_complete kalderyn-cli --scan quick "$dir/")"
expect "bash: a path after --scan=mode" "$dir/file|" "$(bash_complete kalderyn-cli --scan = full "$dir/f")"
expect "bash: no second command on the kept results" "--help|--json|--lang|--place|--version|" \
    "$(bash_complete kalderyn-cli --history --)"
expect "bash: no --json, --place nor --curve with --forget" "--help|--lang|--version|" \
    "$(bash_complete kalderyn-cli --forget 3 --)"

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
    expect "fish: --scan offers its modes and paths" "disc one/|disk2/|file|full|quick|" \
        "$(cd "$dir" && fish_complete en_US.UTF-8 'kalderyn-cli --scan ')"
    expect "fish: a path after --scan's mode" "$dir/disc one/|$dir/disk2/|$dir/file|" \
        "$(fish_complete en_US.UTF-8 "kalderyn-cli --scan quick $dir/")"
    expect "fish: no second command on the kept results" "--help|--json|--lang|--place|--version|" \
        "$(fish_complete en_US.UTF-8 'kalderyn-cli --history --')"
    expect "fish: English descriptions" "write the read curves (SVG or CSV)" \
        "$(fish_description en_US.UTF-8 'kalderyn-cli --cu')"
    expect "fish: French descriptions where no locale is set" "écrire les courbes de lecture (SVG ou CSV)" \
        "$(fish_description '' 'kalderyn-cli --cu')"
else
    echo "SKIPPED fish: fish is not installed"
fi

# zsh: its own completion engine, run in a pseudo-terminal (zpty). The child shell loads
# the script through compinit; every match that completion adds is printed between two
# marks, then the shell ends.
cat >"$dir/init.zsh" <<'EOF'
PROMPT=
fpath=($KC_FOLDER $fpath)
autoload -U compinit && compinit -u -D
bindkey '^I' complete-word
zstyle ':completion:*' insert-tab false
__kc_begin() { print -rn -- $'\n<<BEGIN>>\n' }
__kc_end() { print -rn -- $'<<END>>\n'; exit }
compprefuncs=(__kc_begin)
comppostfuncs=(__kc_end)
compadd() {
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
        builtin compadd "$@"
        return
    fi
    local -a __kc_hits
    builtin compadd -A __kc_hits "$@"
    (( $#__kc_hits )) && print -rl -- $IPREFIX${^__kc_hits}
    builtin compadd "$@"
}
EOF
cat >"$dir/drive.zsh" <<'EOF'
zmodload zsh/zpty
zpty kc env LC_ALL= LC_MESSAGES= LANG=$KC_LANG KC_FOLDER=$KC_FOLDER zsh -f -i
zpty -w kc "source ${(q)KC_INIT}"
zpty -w -n kc "$1"$'\t'
local out
zpty -r kc out '*<<END>>*' || out=$'<<BEGIN>>\nno answer\n<<END>>'
zpty -d kc
print -r -- ${out//$'\r'/}
EOF
zsh_complete() { # LANG line
    (cd "$dir" && KC_LANG=$1 KC_FOLDER=$folder KC_INIT=$dir/init.zsh timeout 20 zsh -f "$dir/drive.zsh" "$2") |
        sed -n '/<<BEGIN>>/,/<<END>>/p' | sed '1d; /<<END>>/d; /^$/d' | sort -u | joined
}
if command -v zsh >/dev/null && zsh -f -c 'zmodload zsh/zpty' 2>/dev/null; then
    zsh -n "$folder/_kalderyn-cli" || expect "zsh: script reads" "" "syntax error"
    expect "zsh: options offered are those of --help" "$(tr '|' '\n' <<<"$listed-V|-h|" | sed '/^$/d' | joined)" \
        "$(zsh_complete en_US.UTF-8 'kalderyn-cli ')"
    expect "zsh: --lang values" "en|fr|" "$(zsh_complete en_US.UTF-8 'kalderyn-cli --lang ')"
    expect "zsh: --lang=values" "--lang=en|" "$(zsh_complete en_US.UTF-8 'kalderyn-cli --lang=e')"
    expect "zsh: no --search after --folder" "--curve|--curve-format|--help|--json|--lang|--no-save|--tests|--version|" \
        "$(zsh_complete en_US.UTF-8 'kalderyn-cli --folder /tmp --')"
    expect "zsh: no second command on the kept results" "--help|--json|--lang|--place|--version|" \
        "$(zsh_complete en_US.UTF-8 'kalderyn-cli --history --')"
    expect "zsh: folders only after --search" "disc\\ one|disk2|" "$(zsh_complete en_US.UTF-8 'kalderyn-cli --search d')"
    expect "zsh: --scan offers its modes and paths" "disc\\ one|disk2|drive.zsh|file|full|init.zsh|quick|" \
        "$(zsh_complete en_US.UTF-8 'kalderyn-cli --scan ')"
    expect "zsh: a path after --scan's mode" "disc\\ one|disk2|drive.zsh|file|init.zsh|" \
        "$(zsh_complete en_US.UTF-8 'kalderyn-cli --scan quick ')"
    expect "zsh: --help ends the line" "" "$(zsh_complete en_US.UTF-8 'kalderyn-cli --help --')"
    expect "zsh: nothing after --" "" "$(zsh_complete en_US.UTF-8 'kalderyn-cli -- --')"
    expect "zsh: French descriptions in French" "1" \
        "$(LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8 zsh -f -c "_arguments() { print -rl -- \"\$@\" }; source '$folder/_kalderyn-cli'" | grep -c 'courbes de lecture')"
else
    echo "SKIPPED zsh: zsh or its zpty module is not installed"
fi

[ "$failures" -eq 0 ] && echo "completion: all cases passed"
exit "$failures"
