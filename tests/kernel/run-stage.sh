#!/usr/bin/env bash
# The kernel stage: tonsel-cli and the port layer against the real Linux MIDI stack. Boots
# Debian's own kernel under qemu (software emulation, no acceleration needed) with an initramfs
# built here; inside it the kernel's USB gadget stack makes a USB MIDI keyboard that its own
# snd-usb-audio enumerates as on a desktop, and tests/kernel/guest-checks.sh runs the checks.
#
#   usage: tests/kernel/run-stage.sh [BUILD_DIR]      (default build/, made by scripts/build)
#   env:   VASK_KERNEL_CACHE   where the kernel package is kept between runs
#                              (default ${XDG_CACHE_HOME:-~/.cache}/vask-kernel)
#          VASK_KERNEL_PACKAGE the kernel package to use (default: the pinned one below, or
#                              what linux-image-amd64 depends on when that is no longer offered)
#          VASK_VM_SMP, VASK_VM_TIMEOUT   processors of the machine (2), seconds it may run (420)
#
# Prints the machine's console, then one line per check; exits non-zero when any check failed,
# the checks did not finish, or qemu or the kernel could not be had (saying which).
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-${VASK_BUILD_DIR:-$root/build}}" && pwd)" || { echo "kernel stage: no build folder" >&2; exit 1; }
cache="${VASK_KERNEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vask-kernel}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vask-kernel.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The kernel the stage was made with; Debian drops old kernel builds from its archive, so a
# newer one is taken (and named) when this one cannot be had.
pinned=linux-image-6.1.0-58-amd64

die() { echo "kernel stage: $*" >&2; exit 1; }
say() { echo "kernel stage: $*"; }

for program in tonsel-cli tonsel-cli-dev vask_gadget_keyboard vask_kernel_checks; do
    [ -x "$build/$program" ] || die "$build/$program is missing: build first (scripts/build)"
done

# ---------------------------------------------------------------- what it needs from Debian
packages=(qemu-system-x86 busybox-static kmod cpio alsa-utils xz-utils binutils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    say "installing ${missing[*]}"
    $sudo apt-get update -q >/dev/null || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null \
        || die "could not install ${missing[*]} from Debian's packages (is the package archive reachable?)"
fi
command -v qemu-system-x86_64 >/dev/null || die "qemu-system-x86_64 is not there after installing qemu-system-x86"

# ---------------------------------------------------------------- the kernel, kept between runs
mkdir -p "$cache"
package="${VASK_KERNEL_PACKAGE:-}"
if [ -z "$package" ]; then
    if ls "$cache/${pinned}"_*.deb >/dev/null 2>&1 || apt-cache show "$pinned" >/dev/null 2>&1; then
        package=$pinned
    else
        apt-get update -q >/dev/null 2>&1 || true
        if apt-cache show "$pinned" >/dev/null 2>&1; then
            package=$pinned
        else
            package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
            [ -n "$package" ] || die "Debian offers neither $pinned nor linux-image-amd64 here"
            say "$pinned is no longer offered by Debian; using $package"
        fi
    fi
fi
version=${package#linux-image-}
deb=$(ls "$cache/${package}"_*.deb 2>/dev/null | tail -n 1)
if [ -z "$deb" ]; then
    say "downloading $package (about 70 MB, kept in $cache)"
    chown _apt "$cache" 2>/dev/null || true
    (cd "$cache" && apt-get download -q "$package" >/dev/null 2>&1) || die "could not download $package from Debian's archive"
    deb=$(ls "$cache/${package}"_*.deb | tail -n 1)
fi
kernel="$cache/$package"
if [ ! -s "$kernel/vmlinux" ] || [ ! -f "$kernel/lib/modules/$version/modules.dep" ]; then
    rm -rf "$kernel"
    dpkg-deb -x "$deb" "$kernel" || die "could not unpack $deb"
    depmod -b "$kernel" "$version" || die "depmod failed for $version"
    # The kernel is xz-compressed; the plain ELF inside boots directly (PVH), several seconds
    # sooner under emulation.
    offset=$(LC_ALL=C grep -m1 -obUaP '\xfd7zXZ\x00' "$kernel/boot/vmlinuz-$version" | cut -d: -f1)
    [ -n "$offset" ] || die "no xz stream in vmlinuz-$version"
    tail -c +$((offset + 1)) "$kernel/boot/vmlinuz-$version" > "$work/vmlinuz.xz"
    xz -dc --single-stream < "$work/vmlinuz.xz" > "$kernel/vmlinux" 2>/dev/null
    [ -s "$kernel/vmlinux" ] || die "could not unpack the kernel image of $package"
fi
say "kernel $version"

# ---------------------------------------------------------------- the initramfs
initrd="$work/root"
mkdir -p "$initrd"/{bin,sbin,usr/bin,usr/sbin,proc,sys,dev,tmp,root,etc,lib64,checks}
cp /bin/busybox "$initrd/bin/busybox"
for applet in $(/bin/busybox --list-full); do [ -e "$initrd/$applet" ] || ln -s /bin/busybox "$initrd/$applet"; done

for module in configfs dummy_hcd libcomposite usb_f_midi snd-usb-audio snd-seq snd-seq-midi snd-seq-dummy; do
    modprobe -d "$kernel" -S "$version" --show-depends "$module" || die "the kernel has no module $module"
done | awk '$1 == "insmod" {print $2}' | sort -u | while read -r ko; do
    relative=${ko#"$kernel"/}
    mkdir -p "$initrd/$(dirname "$relative")"
    cp "$ko" "$initrd/$relative"
done
cp "$kernel/lib/modules/$version"/modules.{order,builtin,builtin.modinfo} "$initrd/lib/modules/$version/"
depmod -b "$initrd" "$version"

for program in tonsel-cli vask_gadget_keyboard vask_kernel_checks; do
    strip -o "$initrd/usr/bin/$program" "$build/$program"
done
for program in "$build/tonsel-cli" "$build/vask_gadget_keyboard" "$build/vask_kernel_checks"; do
    ldd "$program" | awk '/=> \// {print $3} /^[ \t]*\/lib64\// {print $1}'
done | sort -u | while read -r library; do install -D -m 755 "$(readlink -f "$library")" "$initrd$library"; done
mkdir -p "$initrd/usr/share"
cp -a /usr/share/alsa "$initrd/usr/share/alsa"
printf 'root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/tmp:/bin/sh\n' > "$initrd/etc/passwd"
printf 'root:x:0:\naudio:x:29:\nnogroup:x:65534:\n' > "$initrd/etc/group"

HOME="$work" XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" "$build/tonsel-cli" export "User Defined" "$initrd/checks/user.map" >/dev/null 2>&1 \
    || die "tonsel-cli could not export a mapping file"
# What the keyboard must take for it, from the developer's tool and its simulated keyboard.
HOME="$work" XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" "$build/tonsel-cli-dev" --simulate 5S send "$initrd/checks/user.map" 2>&1 >/dev/null \
    | sed -n 's/.*took mode \([0-9]*\): \(.*\)/\1 \2/p' > "$initrd/checks/user.expected"
[ -s "$initrd/checks/user.expected" ] || die "the simulated keyboard took nothing from tonsel-cli-dev"
head -c 65536 /dev/urandom > "$initrd/checks/image.bin"
(cd "$initrd/checks" && sha256sum image.bin | cut -d' ' -f1 > image.sha256)
install -m 755 "$root/tests/kernel/guest-checks.sh" "$initrd/init"
(cd "$initrd" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) > "$work/initrd.cpio"
say "initramfs $(du -h "$work/initrd.cpio" | cut -f1)"

# ---------------------------------------------------------------- boot and check
log="$work/console.log"
timeout "${VASK_VM_TIMEOUT:-420}" qemu-system-x86_64 -nographic -accel tcg -smp "${VASK_VM_SMP:-2}" -m 1536 -nic none -no-reboot \
    -kernel "$kernel/vmlinux" -initrd "$work/initrd.cpio" \
    -append "console=ttyS0 quiet panic=-1 rdinit=/init" < /dev/null 2>&1 | tr -d '\r' | tee "$log"
qemu_status=${PIPESTATUS[0]}

echo "==== kernel checks ($package)"
grep -h '^@@ \(PASS\|FAIL\)' "$log" | sed 's/^@@ //'
[ "$qemu_status" = 124 ] && echo "kernel stage: the machine ran past ${VASK_VM_TIMEOUT:-420} s"
grep -q '^@@ .* DONE' "$log" || die "the checks did not finish (qemu exited with $qemu_status)"
grep -q '^@@ FAIL' "$log" && exit 1
[ "$(grep -c '^@@ PASS' "$log")" -ge 8 ] || die "fewer checks passed than the stage has"
exit 0
