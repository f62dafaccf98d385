# bash completion for xiema-cli: commands, options, and port names as `xiema-cli ports` lists them.

_xiema_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="ports read-main write-main change-password read-apn write-apn read-gps
        write-gps dump restore batch jobs records check verify handover"
    local options="--port --json --ask --dealer-password-file --ip --account
        --account-password-file --phone --set-dealer-password --new-dealer-password-file
        --apn-name --apn-password-file --address --server-port --phone-number --terminal-id
        --out --in --report --ports --auto --retry-unfinished --shared-job --scan --serial --release --id --since --until --failed --limit
        --csv --pdf --labels --label-size --order --help --version"

    case $prev in
        --port)
            COMPREPLY=($(compgen -W "$(xiema-cli ports 2>/dev/null)" -- "$cur"))
            return
            ;;
        --ports)
            # A comma-separated list: complete the name after the last comma.
            local done="" last=$cur
            if [[ $cur == *,* ]]; then
                done=${cur%,*},
                last=${cur##*,}
            fi
            COMPREPLY=($(compgen -P "$done" -W "$(xiema-cli ports 2>/dev/null)" -- "$last"))
            compopt -o nospace
            return
            ;;
        --phone)
            COMPREPLY=($(compgen -W "on off" -- "$cur"))
            return
            ;;
        --dealer-password-file | --account-password-file | --new-dealer-password-file | \
            --apn-password-file | --in | --out | --report)
            _filedir
            return
            ;;
        --pdf | --labels)
            _filedir pdf
            return
            ;;
        --label-size)
            COMPREPLY=($(compgen -W "40x30 50x30 60x40" -- "$cur"))
            return
            ;;
        --ip | --account | --apn-name | --address | --server-port | --phone-number | --terminal-id | \
            --id | --since | --until | --limit | --shared-job | --release | --order)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # The command is the first word that is no option nor an option's value.
    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --json | --ask | --set-dealer-password | --auto | --retry-unfinished | --scan | --failed | --csv | --help | \
                --version) ;;
            -*) ((i++)) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ $command == batch ]]; then
        # The profile (INI) and the rows (CSV).
        _filedir '@(ini|csv)'
    elif [[ $command == handover ]]; then
        _filedir csv
    fi
} &&
    complete -F _xiema_cli xiema-cli
