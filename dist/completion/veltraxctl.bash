# bash completion for veltraxctl                          -*- shell-script -*-
# Installed as <prefix>/share/bash-completion/completions/veltraxctl.

_veltraxctl() {
    local cur prev words cword
    _init_completion -n = || return

    # The commands of the program (veltraxctl --help lists them).
    local commands="list read get set apply select-profile reset export import hex flash sync help"
    local options="--device --profile --force --json --emulate --config-dir --hid-trace
        --emulator-state --emulator-no-state --emulator-latency --emulator-memory
        --emulator-layout --emulator-mouse-version --emulator-keyboard-version
        --help --help-all --version"

    case "$prev" in
        --device)
            COMPREPLY=($(compgen -W "mouse keyboard" -- "$cur"))
            return ;;
        --profile)
            COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur"))
            return ;;
        --emulator-memory)
            COMPREPLY=($(compgen -W "blank default bad-checksum unknown-descriptors macro" -- "$cur"))
            return ;;
        --emulator-layout)
            COMPREPLY=($(compgen -W "standard uk" -- "$cur"))
            return ;;
        --config-dir|--emulator-state)
            _filedir -d
            return ;;
        --hid-trace)
            _filedir
            return ;;
        --emulator-latency|--emulator-mouse-version|--emulator-keyboard-version)
            return ;;
    esac

    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # The first word that is no option (nor an option's value) is the command.
    local i command=""
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            --device|--profile|--config-dir|--hid-trace|--emulator-state|--emulator-latency| \
            --emulator-memory|--emulator-layout|--emulator-mouse-version|--emulator-keyboard-version)
                ((i++)) ;;
            -*) ;;
            *) command="${words[i]}"; break ;;
        esac
    done

    case "$command" in
        "")
            COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        hex|flash)
            _filedir '@(hex|HEX)' ;;
        export|import)
            _filedir ;;
        sync)
            local sub="" j
            for ((j = i + 1; j < cword; j++)); do
                [[ "${words[j]}" == -* ]] || { sub="${words[j]}"; break; }
            done
            case "$sub" in
                "") COMPREPLY=($(compgen -W "show apply set" -- "$cur")) ;;
                apply) _filedir ;;
            esac ;;
    esac
}
complete -F _veltraxctl veltraxctl
