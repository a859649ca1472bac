#!/usr/bin/env bash
# What the program plays through a real sound server: a PulseAudio daemon of
# the test's own whose sink, at the device's format, writes what it plays into
# a pipe on the system's clock, against what sc68-render makes of the tunes,
# sample for sample. The launcher's tune (until "or Die!"), then in a second
# run the intro's (until Escape): between them every step of the device is
# taken through the server (opened, paused until the intro's loop, reset and
# closed), and once the program has ended no stream of it is left.
#   pulse_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER
# PulseAudio refuses to run as root: as root, the daemon runs as nobody, in a
# folder of its own that the program reaches by its socket. A pipe rather
# than a null sink's monitor: the pipe's sink never renders ahead nor rewinds
# what it gave, where the monitor now and then lost a stream's first samples.
set -u
. "$(dirname "$0")/e2e_lib.sh"
[ $# = 3 ] || {
    echo "usage: pulse_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER" >&2
    exit 2
}
cracktro=$1 sound_check=$2 render=$3
for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || fail "no $tool (scripts/setup.sh installs it)"
done
work=$(mktemp -d)
pid= daemon= recorder=
cleanup() {
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null
    [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
    rm -rf "$work"
}
fail() {
    [ -f "$work/server/log" ] && tail -5 "$work/server/log"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    pid=
    cleanup
    work=
    e2e_fail "$@"
}

server=$work/server
mkdir "$server"
cat >"$server/default.pa" <<END
load-module module-pipe-sink sink_name=out file=$server/out.fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes
load-module module-native-protocol-unix socket=$server/native auth-anonymous=1
set-default-sink out
END
e2e_daemon_folder "$work" "$server"
"${e2e_as_daemon_user[@]}" env -i HOME="$server" XDG_RUNTIME_DIR="$server" PATH="$PATH" \
    pulseaudio -n -F "$server/default.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disable-shm=yes --log-target=stderr >"$server/log" 2>&1 &
daemon=$!
export PULSE_SERVER=unix:$server/native SDL_AUDIODRIVER=pulseaudio
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$daemon" 2>/dev/null || fail "the PulseAudio daemon did not start"
    sleep 0.1
done
pactl info >/dev/null 2>&1 || fail "the PulseAudio daemon does not answer"
# Everything the sink plays, silence too, from here to the end.
[ -p "$server/out.fifo" ] || fail "the sink made no pipe"
cat "$server/out.fifo" >"$work/played.raw" &
recorder=$!

"$sound_check" tune "$work/main_tune.sc68" || fail "cannot write the main tune"
"$sound_check" dialog-tune "$work/dialog_tune.sc68" || fail "cannot write the dialog tune"
"$render" "$work/main_tune.sc68" "$work/main_tune.wav" 30 >/dev/null || fail "sc68-render failed"
"$render" "$work/dialog_tune.sc68" "$work/dialog_tune.wav" 30 >/dev/null ||
    fail "sc68-render failed"

# One run of the program: launcher (the dialog tune for SECONDS, then "or
# Die!") or intro (the main tune for SECONDS, then Escape); what the sink
# played meanwhile goes to RECORDING.
record_run() {
    local which=$1 seconds=$2 recording=$3 dialog wid from to
    from=$(stat -c %s "$work/played.raw")
    "$cracktro" &
    pid=$!
    if [ "$which" = intro ]; then
        wid=$(e2e_intro_window)
        [ -n "$wid" ] || fail "no intro window"
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame seen"
        sleep "$seconds"
        xdotool key Escape
        e2e_expect_exit_0 1 Escape
    else
        dialog=$(e2e_launcher_window)
        [ -n "$dialog" ] || fail "no launcher dialog"
        sleep "$seconds"
        e2e_launcher_press "$dialog" die
        e2e_expect_exit_0 1 '"or Die!"'
    fi
    # What was written last comes through the pipe's buffer after it.
    sleep 1
    to=$(stat -c %s "$work/played.raw")
    tail -c +$((from + 1)) "$work/played.raw" | head -c $((to - from)) >"$recording"
    [ "$(pactl list short sink-inputs | wc -l)" = 0 ] || fail "a stream is left after the $which run"
}

record_run launcher 5 "$work/launcher.raw"
"$sound_check" find "$work/launcher.raw" "$work/dialog_tune.wav" 3 || fail "not the dialog tune"
record_run intro 4 "$work/intro.raw"
"$sound_check" find "$work/intro.raw" "$work/main_tune.wav" 3 || fail "not the main tune"
cleanup
echo PASS
