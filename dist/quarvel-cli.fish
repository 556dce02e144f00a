# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for quarvel-cli: subcommands, options, option values, PC files for put, and the
# brick's own file names for get, rm, run and play (asked of the brick with `quarvel-cli ls`,
# given two seconds at most).

set -l commands list info ls put get rm run stop tone play sensor motor msg status rename modules screenshot firmware help

function __quarvel_cli_brick_files
    set -l ask quarvel-cli -q
    set -l tokens (commandline -opc)
    for i in (seq (count $tokens))
        switch $tokens[$i]
            case -b --brick
                set -q tokens[(math $i + 1)]; and set ask $ask --brick $tokens[(math $i + 1)]
            case '--brick=*'
                set ask $ask --brick (string replace -- --brick= '' $tokens[$i])
        end
    end
    # ls prints the size in eight columns and two spaces, then the name.
    timeout 2 $ask ls 2>/dev/null | string sub --start 11
end

complete -c quarvel-cli -f
complete -c quarvel-cli -n "not __fish_seen_subcommand_from $commands" -a "$commands"
complete -c quarvel-cli -s b -l brick -x -a 'USB BTH COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8' -d 'the brick to use'
complete -c quarvel-cli -l all -d 'on every brick found'
complete -c quarvel-cli -l bluetooth -d 'search over Bluetooth too'
complete -c quarvel-cli -l timeout -x -d 'Bluetooth search seconds'
complete -c quarvel-cli -l json -d 'print JSON'
complete -c quarvel-cli -s f -l force -d 'stop the running program first'
complete -c quarvel-cli -s o -l output -x -a '(__fish_complete_directories)' -d 'folder to copy into, - for stdout'
complete -c quarvel-cli -s n -l dry-run -d 'tell what would be touched'
complete -c quarvel-cli -l scale -x -d 'PNG pixels per display pixel'
complete -c quarvel-cli -l watch -d 'a line a second'
complete -c quarvel-cli -l for -x -d 'motor: run this many milliseconds'
complete -c quarvel-cli -l brake -d 'motor: stop braked'
complete -c quarvel-cli -l coast -d 'motor: stop running free'
complete -c quarvel-cli -s q -l quiet -d 'no line for each file touched'
complete -c quarvel-cli -s v -l verbose -d 'a line for each exchange'
complete -c quarvel-cli -s h -l help -d 'show the help'
complete -c quarvel-cli -s V -l version -d 'show the version'
complete -c quarvel-cli -n '__fish_seen_subcommand_from put screenshot' -F
complete -c quarvel-cli -n '__fish_seen_subcommand_from get rm run play' -a '(__quarvel_cli_brick_files)'
complete -c quarvel-cli -n '__fish_seen_subcommand_from sensor' -a '1 2 3 4 touch light-active light-passive sound-db sound-dba ultrasonic color temperature'
complete -c quarvel-cli -n '__fish_seen_subcommand_from motor' -a 'A B C stop'
complete -c quarvel-cli -n '__fish_seen_subcommand_from msg' -a 'send read'
complete -c quarvel-cli -n '__fish_seen_subcommand_from help' -a "$commands"
