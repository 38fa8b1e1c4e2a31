# bash completion for kalderyn-cli

_kalderyn_cli()
{
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # --lang=en: bash splits at '=', so the option is one word further back.
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    case $prev in
        --folder|--search)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --curve)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --tests)
            COMPREPLY=($(compgen -W '0 1 2 3 5 10' -- "$cur"))
            return
            ;;
        --lang)
            COMPREPLY=($(compgen -W 'fr en' -- "$cur"))
            return
            ;;
        --help|--version)
            return
            ;;
    esac

    # --folder and --search exclude each other; each option is given once.
    local word used=" "
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in --*) used+="$word " ;; esac
    done
    local options="" option
    for option in --folder --search --tests --lang --json --curve --help --version; do
        [[ $used == *" $option "* ]] && continue
        [[ $option == --folder && $used == *" --search "* ]] && continue
        [[ $option == --search && $used == *" --folder "* ]] && continue
        options+="$option "
    done
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _kalderyn_cli kalderyn-cli
