# bash completion for korval: its commands, each command's options, and
# files where a command takes them.
_korval() {
    local cur prev words cword
    _init_completion || return

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W 'a l t x -V --version -h --help' -- "$cur"))
        return
    fi

    local command=${words[1]} options
    case $command in
    a)
        case $prev in
        --stub)
            _filedir
            return
            ;;
        --threads)
            COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 1)")" -- "$cur"))
            return
            ;;
        esac
        options='-0 -1 -2 -3 -4 -5 -6 -7 -8 -9 --stub --dos -q --threads --allow-changes --help --'
        ;;
    l)
        options='--help'
        ;;
    t)
        options='-q --help'
        ;;
    x)
        # Behind the archive come the extractor's own words.
        local i archive=0
        for ((i = 2; i < cword; i++)); do
            [[ ${words[i]} != -* ]] && archive=1 && break
        done
        if [[ $archive -eq 1 ]]; then
            # The destination is a directory; specifications name stored files.
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-c -e -l -n -r' -- "$cur"))
            else
                _filedir -d
            fi
            return
        fi
        options='-q --help'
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
