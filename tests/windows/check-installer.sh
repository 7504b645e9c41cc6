#!/usr/bin/env bash
# The Windows installer under Wine (the prefix and display of scripts/test-windows): built,
# installed silently, the programs, the Start-menu entry, the .vask file type and the
# uninstall entry checked, the installed tool run; then uninstalled and every one of them
# checked gone.
#
#     tests/windows/check-installer.sh SOURCE BUILD WORK
set -uo pipefail
root="$1" build="$2" work="$3"
problems=0
fail() { echo "  $*"; problems=$((problems + 1)); }

setup="$(VASK_WINDOWS_NO_BUILD=1 VASK_WINDOWS_BUILD_DIR="$build" "$root/scripts/package-windows" 2> "$work/makensis.log" | tail -n 1)"
[ -f "$setup" ] || { echo "  the installer was not built:"; tail -n 20 "$work/makensis.log"; exit 1; }

drive_c="$WINEPREFIX/drive_c"
dir="$drive_c/Program Files/Orvik/Tonsel"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tonsel.lnk"
key_value() { wine reg query "$1" /ve 2> /dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }

timeout 120 wine "$setup" /S || fail "the installer exited with $?"

for f in Tonsel.exe tonsel-cli.exe uninstall.exe LICENSE.txt; do
    [ -f "$dir/$f" ] || fail "not installed: $f"
done
[ -f "$menu" ] || fail "no Start-menu entry"
[ "$(key_value 'HKCR\.vask')" = "Orvik.Tonsel.Mapping" ] || fail ".vask is not the editor's file type"
open="$(key_value 'HKCR\Orvik.Tonsel.Mapping\shell\open\command')"
[ "$open" = '"C:\Program Files\Orvik\Tonsel\Tonsel.exe" "%1"' ] || fail "a .vask file opens with: $open"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonsel' /v UninstallString > /dev/null 2>&1 \
    || fail "no uninstall entry"
version="$(timeout 60 wine "$dir/tonsel-cli.exe" --version 2> /dev/null | tr -d '\r')"
[[ "$version" == "tonsel-cli "* ]] || fail "the installed tool says: $version"

# The uninstaller runs a copy of itself from the temporary folder and returns at once: its
# end is seen by its last file going.
timeout 120 wine "$dir/uninstall.exe" /S || fail "the uninstaller exited with $?"
for _ in $(seq 600); do [ -e "$dir/uninstall.exe" ] || [ -e "$menu" ] || break; sleep 0.1; done
sleep 1

for f in Tonsel.exe tonsel-cli.exe LICENSE.txt copyright.txt; do
    [ ! -e "$dir/$f" ] || fail "left behind: $f"
done
[ ! -e "$menu" ] || fail "the Start-menu entry is left"
[ -z "$(key_value 'HKCR\.vask')" ] || fail ".vask is still registered"
wine reg query 'HKCR\Orvik.Tonsel.Mapping' > /dev/null 2>&1 && fail "the file type is still registered"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonsel' > /dev/null 2>&1 && fail "the uninstall entry is left"

[ "$problems" -eq 0 ]
