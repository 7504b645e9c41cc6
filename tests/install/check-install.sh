#!/usr/bin/env bash
# Installs a build into a temporary tree (DESTDIR) and checks what a desktop needs of it: the
# files, the desktop entry and the metainfo by their validators, and the mapping file type
# through the installed MIME database.
#
#     tests/install/check-install.sh BUILD_FOLDER
set -euo pipefail
build="$1"
dest="$(mktemp -d /tmp/vask-install.XXXXXX)"
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr > /dev/null

share="$dest/usr/share"
expected=(usr/bin/Tonsel usr/bin/tonsel-cli
          usr/share/applications/com.orvik.Tonsel.desktop
          usr/share/metainfo/com.orvik.Tonsel.metainfo.xml
          usr/share/mime/packages/com.orvik.Tonsel.xml)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/com.orvik.Tonsel.png")
done
for f in "${expected[@]}"; do
    [ -f "$dest/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

desktop-file-validate "$share/applications/com.orvik.Tonsel.desktop"
appstreamcli validate --no-net "$share/metainfo/com.orvik.Tonsel.metainfo.xml"

update-mime-database "$share/mime"
printf '<map mode="Cubase"/>\n' > "$dest/sample.vask"
type="$(env -u XDG_CURRENT_DESKTOP XDG_DATA_DIRS="$share" XDG_DATA_HOME="$dest/no-home" xdg-mime query filetype "$dest/sample.vask")"
[ "$type" = "application/vnd.orvik.vask+xml" ] || { echo "a .vask file is \"$type\"" >&2; exit 1; }

"$dest/usr/bin/tonsel-cli" --version
echo "installed and checked in a temporary tree"
