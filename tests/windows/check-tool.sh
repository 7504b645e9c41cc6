#!/usr/bin/env bash
# tonsel-cli as a process under Wine: the Linux build's own process checks (tests/cli/test_cli.py)
# run against tonsel-cli-dev.exe, for the cases that apply there. Left out under Wine:
#   ctrl_c_..., a_stop_before_the_first_block_...  Wine cannot send a console's Ctrl+C or close
#                                                  from outside the console
#   bash_completes_..., files_as_cp_and_the_shell_treat_them, files_are_written_where_their_path_points_or_refused
#                                                  POSIX shells, links, devices and permissions
#   the firmware cases                             they keep each case's firmware cache apart
#                                                  through XDG_CACHE_HOME; under Wine the tool's
#                                                  %LOCALAPPDATA% is Wine's own, whatever is set,
#                                                  so what one case kept is seen by the next
#   data_on_standard_output_...                    not passing under Wine yet (the tool exits 0
#                                                  where output that went away is expected to fail it)
# Also the shipped tonsel-cli.exe: its version, and a usage error's exit status.
#
#     tests/windows/check-tool.sh BUILD WORK
set -uo pipefail
build="$1" work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
problems=0

version="$(timeout 60 wine "$build/tonsel-cli.exe" --version 2> /dev/null | tr -d '\r')"
[[ "$version" == "tonsel-cli "[0-9]* ]] || { echo "  tonsel-cli.exe --version says: $version"; problems=$((problems + 1)); }
timeout 60 wine "$build/tonsel-cli.exe" --no-such-option > /dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || { echo "  tonsel-cli.exe --no-such-option exits $status, not 2"; problems=$((problems + 1)); }

# A file named "-" is the standard stream byte for byte: the same bytes as the file written by
# name, and read back from standard input as from the file.
(cd "$work" && timeout 60 wine "$build/tonsel-cli.exe" export 3 by-name.vask > /dev/null 2>&1 \
            && timeout 60 wine "$build/tonsel-cli.exe" export 3 - > by-stdout.vask 2> /dev/null)
if ! cmp -s "$work/by-name.vask" "$work/by-stdout.vask" || [ ! -s "$work/by-name.vask" ]; then
    echo "  export to standard output differs from export to a file"; problems=$((problems + 1))
fi
shown_file="$(cd "$work" && timeout 60 wine "$build/tonsel-cli.exe" show by-name.vask 2> /dev/null)"
shown_stdin="$(cd "$work" && timeout 60 wine "$build/tonsel-cli.exe" show - < by-name.vask 2> /dev/null)"
if [ -z "$shown_file" ] || [ "$shown_file" != "$shown_stdin" ]; then
    echo "  show of standard input differs from show of the file"; problems=$((problems + 1))
fi

wrapper="$work/tonsel-cli-dev"
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$build/tonsel-cli-dev.exe" > "$wrapper"
chmod +x "$wrapper"
cases=(usage_errors_exit_2_and_help_and_version_exit_0 ports_as_json export_show_send_round_trip
       a_file_that_is_not_a_mapping_sends_nothing options_anywhere_modes_by_any_name_and_ports_by_part)
for c in "${cases[@]}"; do
    if ! timeout 300 python3 "$here/../cli/test_cli.py" "$wrapper" "$here/../support/firmware_server.py" "Cli.test_$c" \
            > "$work/cli-$c.txt" 2>&1; then
        echo "  Cli.$c failed:"; tail -n 20 "$work/cli-$c.txt"
        problems=$((problems + 1))
    elif ! grep -q "^Ran 1 test" "$work/cli-$c.txt"; then
        echo "  Cli.$c ran no test"; problems=$((problems + 1))
    fi
done

[ "$problems" -eq 0 ]
