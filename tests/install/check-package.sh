#!/usr/bin/env bash
# Checks the Debian package as a user gets it: its contents and dependencies, then installs
# it with apt-get (which proves the dependencies resolve), starts the installed editor under
# Xvfb (screenshot in shots/installed.png), runs the installed tool, and removes the package.
#
#     tests/install/check-package.sh PACKAGE.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="$(realpath "$1")"
sudo=""
[ "$(id -u)" = "0" ] || sudo="sudo"

[ "$(dpkg-deb -f "$deb" Package)" = "tonsel" ] || { echo "not the tonsel package" >&2; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libc6 libcurl libpng libfreetype libdbus-1-3; do
    [[ "$depends" == *"$library"* ]] || { echo "no dependency on $library" >&2; exit 1; }
done
# The desktop's real-time service is asked where it runs, never required.
[[ "$depends" != *rtkit* ]] || { echo "the package depends on rtkit" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Recommends)" = "rtkit" ] || { echo "rtkit is not recommended" >&2; exit 1; }

contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/Tonsel ./usr/bin/tonsel-cli ./usr/share/applications/com.orvik.Tonsel.desktop \
         ./usr/share/metainfo/com.orvik.Tonsel.metainfo.xml ./usr/share/mime/packages/com.orvik.Tonsel.xml \
         ./usr/share/icons/hicolor/256x256/apps/com.orvik.Tonsel.png ./usr/share/man/man1/tonsel-cli.1.gz \
         ./usr/share/man/man1/Tonsel.1.gz ./usr/share/man/man5/tonsel-mapping.5.gz \
         ./usr/share/bash-completion/completions/tonsel-cli ./usr/share/zsh/vendor-completions/_tonsel-cli \
         ./usr/share/fish/vendor_completions.d/tonsel-cli.fish \
         ./usr/share/doc/tonsel/copyright ./usr/share/doc/tonsel/changelog.gz; do
    grep -q " $f\$" <<< "$contents" || { echo "not in the package: $f" >&2; exit 1; }
done

# The installed tool makes no window: no class of the framework's graphical modules is in it
# (their type names stay in a stripped program wherever the classes are).
unpacked="$(mktemp -d)"
dpkg-deb -x "$deb" "$unpacked"
if grep -a -o -E 'N4juce(9Component|8Graphics|7Desktop|11LookAndFeel)E' "$unpacked/usr/bin/tonsel-cli" | head -n 3 | grep .; then
    echo "the installed tonsel-cli holds the framework's graphical classes" >&2; exit 1
fi
grep -a -q -E 'N4juce9ComponentE' "$unpacked/usr/bin/Tonsel" || { echo "the check finds no component in Tonsel either" >&2; exit 1; }
rm -rf "$unpacked"

# Debian's own checks: no error (warnings are printed for the record).
linted=0
report="$(lintian --fail-on error "$deb" 2>&1)" || linted=$?
grep -v "^running with root" <<< "$report" || true
[ "$linted" = 0 ] || { echo "lintian found errors in the package" >&2; exit 1; }

# The manual pages render without a warning.
for page in man1/tonsel-cli.1.gz man1/Tonsel.1.gz man5/tonsel-mapping.5.gz; do
    warnings="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/man/$page" | zcat \
                | LC_ALL=C.UTF-8 MANWIDTH=80 groff -ww -man -Tutf8 2>&1 > /dev/null)"
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
echo "lintian: no errors; the manual pages render without warnings"

# Every installed program is the shipped build: no simulated keyboard or service, no test
# hook (their type names would remain even in stripped programs).
unpacked="$(mktemp -d)"
dpkg-deb -x "$deb" "$unpacked"
for program in "$unpacked"/usr/bin/*; do
    if grep -a -o -E 'SimulatedKeyboard|VirtualMidiService|ForTesting' "$program" | head -n 1 | grep -q .; then
        echo "$(basename "$program") holds the simulation or a test hook" >&2; rm -rf "$unpacked"; exit 1
    fi
done
rm -rf "$unpacked"
echo "No simulation or test hook in: $(dpkg-deb -c "$deb" | awk '/\/usr\/bin\/./ {print $6}' | xargs -n1 basename | tr '\n' ' ')"

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -q "$deb" > /dev/null
work="$(mktemp -d /tmp/vask-package.XXXXXX)"
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null || true
    pkill -f "^/usr/bin/Tonsel" 2> /dev/null || true
    $sudo apt-get remove -y -q tonsel > /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

[ "$(command -v Tonsel)" = "/usr/bin/Tonsel" ] || { echo "Tonsel is not on the path" >&2; exit 1; }
/usr/bin/tonsel-cli --version
man -w tonsel-cli > /dev/null || { echo "man tonsel-cli finds no page" >&2; exit 1; }
# Without a MIDI service every command that needs one says so, firmware check too.
if [ ! -e /dev/snd/seq ]; then
    if /usr/bin/tonsel-cli firmware check > "$work/check.txt" 2>&1 || ! grep -q "/dev/snd/seq" "$work/check.txt"; then
        cat "$work/check.txt"; echo "firmware check without a MIDI service should say so" >&2; exit 1
    fi
fi
if /usr/bin/tonsel-cli ports --simulate > "$work/simulate.txt" 2>&1 || ! grep -q "developer's build" "$work/simulate.txt"; then
    cat "$work/simulate.txt"; echo "the installed tool should refuse --simulate" >&2; exit 1
fi

# A display of its own, the editor started as the desktop would start it.
display=""
for _ in $(seq 20); do
    n=$(( 700 + RANDOM % 200 ))
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

mkdir -p "$work/home" "$work/runtime"
env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    /usr/bin/Tonsel > "$work/tonsel.log" 2>&1 &
window=""
for _ in $(seq 150); do
    window="$(DISPLAY="$display" xdotool search --onlyvisible --name 'Vask' 2> /dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the installed editor showed no window" >&2; cat "$work/tonsel.log" >&2; exit 1; }
sleep 1
mkdir -p "$root/shots"
DISPLAY="$display" import -window "$window" "$root/shots/installed.png"
echo "the installed editor runs; screenshot in shots/installed.png"
