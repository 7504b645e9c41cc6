#!/bin/sh
# Runs as PID 1 inside the kernel stage's virtual machine: makes a USB MIDI keyboard with the
# kernel's gadget stack (dummy_hcd, usb_f_midi), runs the simulated keyboard on the gadget's
# raw MIDI device (vask_gadget_keyboard), and checks tonsel-cli and the port layer against the
# kernel's own USB MIDI driver and ALSA sequencer. Every check prints "@@ PASS name" or
# "@@ FAIL name: why"; "@@ DONE" ends the run, then the machine powers off.
export PATH=/usr/bin:/usr/sbin:/bin:/sbin HOME=/tmp/home LD_LIBRARY_PATH=/lib/x86_64-linux-gnu
export XDG_CONFIG_HOME=/tmp/home/config XDG_CACHE_HOME=/tmp/home/cache
mount -t proc proc /proc; mount -t sysfs sysfs /sys; mount -t devtmpfs devtmpfs /dev; mount -t tmpfs tmpfs /tmp
mkdir -p /tmp/home/config /tmp/home/cache
# The mapping file and the firmware image the stage put beside this script.
cd checks

up() { cut -d' ' -f1 /proc/uptime; }
say() { echo "@@ $(up) $*"; }
pass() { echo "@@ PASS $1"; }
fail() { echo "@@ FAIL $1: $2"; }
finish() { say "DONE"; sync; poweroff -f; }

# wait_for FILE PATTERN SECONDS / wait_gone FILE PATTERN SECONDS: polled every 20 ms
wait_for() {
    n=0; max=$(($3 * 50))
    while ! grep -q "$2" "$1" 2>/dev/null; do n=$((n + 1)); [ $n -ge $max ] && return 1; usleep 20000; done
}
wait_gone() {
    n=0; max=$(($3 * 50))
    while grep -q "$2" "$1" 2>/dev/null; do n=$((n + 1)); [ $n -ge $max ] && return 1; usleep 20000; done
}

for m in configfs dummy_hcd libcomposite usb_f_midi snd-usb-audio snd-seq snd-seq-midi snd-seq-dummy; do
    modprobe $m || { fail modules "modprobe $m"; finish; }
done
mount -t configfs none /sys/kernel/config
UDC=$(ls /sys/class/udc | head -n1)
say "modules loaded; udc $UDC"

G=/sys/kernel/config/usb_gadget/tonvela
mkdir $G
echo 0x1209 > $G/idVendor
echo 0x0001 > $G/idProduct
echo 0x0200 > $G/bcdUSB
mkdir $G/strings/0x409
echo "Orvik" > $G/strings/0x409/manufacturer
echo "0001" > $G/strings/0x409/serialnumber
mkdir -p $G/configs/c.1/strings/0x409
echo "MIDI" > $G/configs/c.1/strings/0x409/configuration
mkdir $G/functions/midi.usb0
ln -s $G/functions/midi.usb0 $G/configs/c.1/

# The keyboard: commands through a pipe, each acknowledged by "ok COMMAND" in its log.
mkfifo /tmp/kbd.cmd
vask_gadget_keyboard --gadget $G --udc "$UDC" --model 3S --commands /tmp/kbd.cmd > /tmp/kbd.log 2>&1 &
KBD=$!
acks() { grep -c "^ok $1" /tmp/kbd.log; }
kbd() {
    before=$(acks "$1")
    echo "$*" > /tmp/kbd.cmd
    n=0; while [ "$(acks "$1")" -le "$before" ]; do n=$((n + 1)); [ $n -ge 1500 ] && return 1; usleep 20000; done
}
report() { kbd report /tmp/report.json && cat /tmp/report.json; }
field() { sed -n "s/.*\"$1\": *\([^,}]*\).*/\1/p" /tmp/report.json | head -n1 | tr -d '"'; }
client_listed() { wait_for /proc/asound/seq/clients "Client.*\"$1\"" "$2"; }
client_gone() { wait_gone /proc/asound/seq/clients "Client.*\"$1\"" "$2"; }

wait_for /tmp/kbd.log "^ok start" 30 || { cat /tmp/kbd.log; fail keyboard "the gadget keyboard did not start"; finish; }

# ---------------------------------------------------------------- the five models by name
models_ok=1
for model in 3S 4S 5S 6S 8S; do
    if [ $model != 3S ]; then
        previous_address=$(vask_kernel_checks address "$port")
        previous=$port
        kbd become $model || { fail models "the keyboard did not become $model"; models_ok=0; break; }
    fi
    port="Tonvela $model (HK III) MIDI 1"
    if ! client_listed "Tonvela $model (HK III)" 20; then
        fail models "$port never enumerated"; models_ok=0; break
    fi
    tonsel-cli ports > /tmp/ports.txt 2>&1
    if ! grep -qF "  $port  [keyboard: Tonvela $model (Harmek III)]" /tmp/ports.txt; then
        cat /tmp/ports.txt; fail models "$port not recognised as a $model keyboard"; models_ok=0; break
    fi
    # A port listed a moment ago at an address now held by another model is never opened in its place.
    if [ $model = 4S ]; then
        now_address=$(vask_kernel_checks address "$port")
        result=$(vask_kernel_checks open-at "$previous" "$previous_address")
        if [ "$now_address" != "$previous_address" ]; then
            fail name-check "the new model took another address ($previous_address, then $now_address): nothing to check"
        elif [ "$result" != gone ]; then
            fail name-check "$previous at $previous_address, now $port: open-at said '$result'"
        elif [ "$(vask_kernel_checks open-at "$port" "$now_address")" != "opened $port" ]; then
            fail name-check "$port at $now_address did not open"
        else
            pass name-check
        fi
    fi
done
[ $models_ok = 1 ] && pass models
tonsel-cli ports > /tmp/ports.txt 2>&1
grep -q "Midi Through" /tmp/ports.txt && grep -q "Tonvela 8S (HK III) MIDI 1  \[keyboard" /tmp/ports.txt \
    && grep -qE "^  [0-9]+:[0-9]+ +Tonvela 8S \(HK III\) MIDI 1  \[keyboard" /tmp/ports.txt \
    && ! grep -q "f_midi.*keyboard" /tmp/ports.txt && pass ports-listing || { cat /tmp/ports.txt; fail ports-listing "what ports printed"; }

kbd become 5S && client_listed "Tonvela 5S (HK III)" 20 || { fail keyboard "the 5S did not come"; finish; }
PORT="Tonvela 5S (HK III) MIDI 1"
HOST_CARD=$(awk '/Tonvela 5S/ {print $1; exit}' /proc/asound/cards)

# ---------------------------------------------------------------- a mapping, byte for byte
expected=$(cat /checks/user.expected)
if tonsel-cli send user.map --port "$PORT" > /tmp/send.txt 2>&1; then
    report > /dev/null
    got="$(field mode) $(field bytes)"
    if [ "$(field mode)" != "" ] && [ "$got" = "$expected" ] && grep -q '"deviations": \[\]' /tmp/report.json; then
        pass mapping
    else
        cat /tmp/report.json; fail mapping "the keyboard took '$got', expected '$expected'"
    fi
else
    cat /tmp/send.txt; fail mapping "send failed"
fi

# ---------------------------------------------------------------- the keyboard's device held by another program
sleep 600 3<>/dev/snd/midiC${HOST_CARD}D0 &
HOLDER=$!
usleep 200000
held_ok=1
tonsel-cli send user.map --port "$PORT" > /tmp/held-send.txt 2>&1; rc=$?
if [ $rc != 1 ] || ! grep -q "in use by another program" /tmp/held-send.txt || grep -q "^Sent" /tmp/held-send.txt; then
    cat /tmp/held-send.txt; fail in-use "send said (exit $rc) the above"; held_ok=0
fi
timeout 20 tonsel-cli monitor --port "$PORT" > /tmp/held-mon.txt 2>&1; rc=$?
if [ $rc != 1 ] || ! grep -q "in use by another program" /tmp/held-mon.txt; then
    cat /tmp/held-mon.txt; fail in-use "monitor said (exit $rc) the above"; held_ok=0
fi
head -c 65536 /dev/urandom > /tmp/scratch.bin
cp /tmp/scratch.bin tonvela_5s_harmek_iii_v1.06.bin
timeout 60 tonsel-cli firmware write tonvela_5s_harmek_iii_v1.06.bin --port "$PORT" --yes > /tmp/held-fw.txt 2>&1; rc=$?
report > /dev/null
if [ $rc != 1 ] || ! grep -q "in use by another program" /tmp/held-fw.txt || [ "$(field upgradeRequests)" != 0 ]; then
    cat /tmp/held-fw.txt; fail in-use "the upgrader said (exit $rc, $(field upgradeRequests) requests at the keyboard) the above"; held_ok=0
fi
[ "$(sed -n 's/.*"mappings": \[\(.*\)\],.*/\1/p' /tmp/report.json | grep -o product | wc -l)" = 1 ] || { fail in-use "a mapping reached the keyboard while it was held"; held_ok=0; }
[ $held_ok = 1 ] && pass in-use
kill $HOLDER; wait $HOLDER 2>/dev/null

# ---------------------------------------------------------------- what the keyboard sends, through a replug
tonsel-cli monitor --port "$PORT" --json > /tmp/mon.txt 2> /tmp/mon.err &
MON=$!
if wait_for /tmp/mon.err "Listening to" 20; then
    kbd play 34 100
    if wait_for /tmp/mon.txt '"name": "Pitch wheel"' 10; then
        # Pulled out and plugged back while monitor is held still: when it goes on, the port
        # lists read as before, and only the subscription it lost tells it to listen again.
        kill -STOP $MON
        kbd replug
        client_listed "Tonvela 5S (HK III)" 20
        usleep 300000
        kill -CONT $MON
        usleep 1500000
        kbd play 35 64
        if wait_for /tmp/mon.txt '"name": "Modulation wheel"' 10; then
            pass monitor-replug
        else
            cat /tmp/mon.txt /tmp/mon.err; fail monitor-replug "nothing reached monitor after the keyboard was plugged back"
        fi
    else
        cat /tmp/mon.txt /tmp/mon.err; fail monitor-replug "the pitch wheel did not reach monitor"
    fi
else
    cat /tmp/mon.err; fail monitor-replug "monitor did not start listening"
fi
kill -INT $MON; wait $MON; rc=$?
[ $rc = 0 ] || fail monitor-replug "monitor ended with $rc after Ctrl+C"

# ---------------------------------------------------------------- no access to the sequencer
chmod 600 /dev/snd/seq
as_nobody() { su -s /bin/sh nobody -c "cd /tmp; HOME=/tmp XDG_CONFIG_HOME=/tmp XDG_CACHE_HOME=/tmp $*"; }
as_nobody tonsel-cli ports > /tmp/noaccess.txt 2>&1; rc=$?
cp user.map /tmp/user.map; chmod 644 /tmp/user.map
for command in "send user.map" "monitor" "firmware write user.map --model 5S --yes"; do
    as_nobody tonsel-cli $command > /tmp/noaccess-other.txt 2>&1
    other=$?
    grep -q "The MIDI service cannot be opened" /tmp/noaccess-other.txt && [ $other = 1 ] \
        || { cat /tmp/noaccess-other.txt; fail no-access "tonsel-cli $command as a user without access ended with $other"; }
done
chmod 666 /dev/snd/seq
if [ $rc = 1 ] && grep -q "The MIDI service cannot be opened" /tmp/noaccess.txt && grep -q '"audio" group' /tmp/noaccess.txt \
   && ! grep -q "ALSA lib" /tmp/noaccess.txt && [ "$(grep -cv '^JUCE v' /tmp/noaccess.txt)" = 1 ]; then
    pass no-access
else
    cat /tmp/noaccess.txt; fail no-access "ports as a user without access (exit $rc) printed the above"
fi

# ---------------------------------------------------------------- a whole firmware write through both re-enumerations
cp image.bin tonvela_5s_harmek_iii_v1.07.bin
( while :; do grep -q 'Client.*"Orvik firmware upgrade"' /proc/asound/seq/clients && { echo seen > /tmp/upgrade-seen; break; }; usleep 20000; done ) &
WATCH=$!
t=$(up)
timeout 240 tonsel-cli firmware write tonvela_5s_harmek_iii_v1.07.bin --port "$PORT" --yes > /tmp/fw.txt 2>&1; rc=$?
say "firmware write exit $rc after $(awk -v a="$t" -v b="$(up)" 'BEGIN{printf "%.1f", b-a}') s"
kill $WATCH 2>/dev/null
client_listed "Tonvela 5S (HK III)" 20
report > /dev/null
if [ $rc = 0 ] && [ -f /tmp/upgrade-seen ] && [ "$(field blocks)" = 128 ] && [ "$(field resets)" = 1 ] \
   && [ "$(field imageSize)" = 65536 ] && [ "$(field imageSha256)" = "$(cat image.sha256)" ] \
   && grep -q '"deviations": \[\]' /tmp/report.json && [ "$(field state)" = normal ] \
   && tonsel-cli ports | grep -q "$PORT  \[keyboard"; then
    pass firmware-write
else
    tail -n 20 /tmp/fw.txt; cat /tmp/report.json; tail -n 20 /tmp/kbd.log
    fail firmware-write "exit $rc; upgrade port seen: $(cat /tmp/upgrade-seen 2>/dev/null || echo no)"
fi

kbd quit
finish
