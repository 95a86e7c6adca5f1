# bash completion for korval: its commands, each command's options, and
# files where a command takes them.
_korval() {
    local cur prev words cword
    _init_completion || return

    local commands='a u d l t x restub targets help'
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands -V --version -h --help" -- "$cur"))
        return
    fi

    # The values of options, whatever the command; a letter that takes one
    # may end a word of letters (-qT).
    case $prev in
    --stub | --files-from | -T | -[!-]*T)
        _filedir
        return
        ;;
    --directory | -C | -[!-]*C)
        _filedir -d
        return
        ;;
    --exclude | -x | -[!-]*x)
        return
        ;;
    --threads)
        COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 1)")" -- "$cur"))
        return
        ;;
    --target)
        # The targets as korval itself lists them.
        local targets
        targets=$("${words[0]}" targets 2>/dev/null | awk 'NR > 1 && /^[a-z]/ {print $1}')
        COMPREPLY=($(compgen -W "$targets" -- "$cur"))
        return
        ;;
    esac

    local command=${words[1]} options
    local levels='-0 -1 -2 -3 -4 -5 -6 -7 -8 -9'
    local choosing='-x --exclude -T --files-from -C --directory --skip-unstorable'
    case $command in
    a)
        options="$levels --target --dos --stub $choosing --force -q --quiet --threads --allow-changes --allow-empty --help --"
        ;;
    u)
        options="$levels $choosing -q --quiet --threads --allow-changes --help --"
        ;;
    d)
        options='-r --all -q --quiet --help --'
        ;;
    l)
        options='--json --help'
        ;;
    t)
        options='-v --verbose -q --quiet --help'
        ;;
    x)
        options='-k --keep -p --to-stdout -q --quiet -c -e -l -n -r -s --help'
        # Behind the archive: the destination is a directory.
        local i
        for ((i = 2; i < cword; i++)); do
            if [[ ${words[i]} != -* ]]; then
                if [[ $cur == -* ]]; then
                    COMPREPLY=($(compgen -W "$options" -- "$cur"))
                else
                    _filedir -d
                fi
                return
            fi
        done
        ;;
    restub)
        options='--target --dos --linux --stub --force --skip-unstorable -q --quiet --help'
        ;;
    targets)
        [[ $cur == -* ]] && COMPREPLY=($(compgen -W '--help' -- "$cur"))
        return
        ;;
    help)
        [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
        return
        ;;
    *)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _korval korval
