#!/usr/bin/env bash
# An editor and a simulator of the same build, open on a display of their own while the checks
# run, as a developer who tries the program during a test run has them; the checks must leave
# them as they were.
#   bystanders.sh start BUILD_DIR WORK_DIR   starts them and notes their windows
#   bystanders.sh check WORK_DIR             fails unless both still run with the same windows; ends them
set -uo pipefail

what="${1:-}"
case "$what" in
start)
    build="$2"
    work="$3"
    if ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null; then
        echo "bystanders: no Xvfb or xdotool; none started"
        exit 0
    fi
    mkdir -p "$work/home"
    for _ in 1 2 3 4 5; do
        number=$((700 + RANDOM % 200))
        [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
    done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    echo $! > "$work/xvfb.pid"
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.1
    done
    echo ":$number" > "$work/display"

    # The same user and session folder as the checks; a home of their own, so that nothing
    # of the user's real settings is touched.
    export DISPLAY=":$number" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    "$build/Tonsel" > "$work/editor.log" 2>&1 &
    echo $! > "$work/editor.pid"
    "$build/TonselSimulator" > "$work/simulator.log" 2>&1 &
    echo $! > "$work/simulator.pid"

    for _ in $(seq 300); do
        editor="$(xdotool search --onlyvisible --name 'Vask V[0-9.]+$' 2> /dev/null | head -n 1)"
        simulator="$(xdotool search --onlyvisible --name 'Simulator' 2> /dev/null | head -n 1)"
        [ -n "$editor" ] && [ -n "$simulator" ] && break
        sleep 0.1
    done
    if [ -z "${editor:-}" ] || [ -z "${simulator:-}" ]; then
        echo "bystanders: the editor or the simulator showed no window on :$number"
        exit 1
    fi
    for id in "$editor" "$simulator"; do
        echo "$id $(xdotool getwindowname "$id")"
    done > "$work/windows"
    echo "bystanders: an editor and a simulator are open on :$number"
    ;;
check)
    work="$2"
    [ -f "$work/display" ] || exit 0
    export DISPLAY="$(cat "$work/display")"
    status=0
    for name in editor simulator; do
        if ! kill -0 "$(cat "$work/$name.pid")" 2> /dev/null; then
            echo "bystanders: the $name open beside the checks has gone:"
            cat "$work/$name.log"
            status=1
        fi
    done
    while read -r id title; do
        now="$(xdotool getwindowname "$id" 2> /dev/null)"
        if [ "$now" != "$title" ]; then
            echo "bystanders: the window \"$title\" now reads \"$now\""
            status=1
        fi
    done < "$work/windows"
    [ "$status" -eq 0 ] && echo "bystanders: the editor and the simulator open beside the checks were left as they were"
    kill "$(cat "$work/editor.pid")" "$(cat "$work/simulator.pid")" 2> /dev/null
    sleep 1
    kill "$(cat "$work/xvfb.pid")" 2> /dev/null
    exit "$status"
    ;;
*)
    echo "usage: bystanders.sh start BUILD_DIR WORK_DIR | check WORK_DIR" >&2
    exit 2
    ;;
esac
