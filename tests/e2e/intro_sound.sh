#!/usr/bin/env bash
# What the intro sends to the sound device, heard through SDL's disk driver:
# from the first sound after the main loop began, sample for sample what
# sc68-render makes of the main tune, with no gap at the buffer boundaries.
#   intro_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER SECONDS [PACE]
# PACE: how many seconds of sound the device plays in a second at most (1,
# real time, unless it runs ahead of it, as Wine's does into a file).
# Status 77 (a skip) while the program carries no main tune.
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 sound_check=$2 render=$3 seconds=$4 pace=${5:-1}
work=$(mktemp -d)
pid=
fail() {
    echo "FAIL: $*"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
    exit 1
}

"$sound_check" tune "$work/main_tune.sc68"
status=$?
if [ $status = 77 ]; then
    rm -rf "$work"
    exit 77
fi
[ $status = 0 ] || fail "cannot write the main tune"

# The launcher's tune goes to the same file first; the intro's device starts
# it afresh.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" "$cracktro" &
pid=$!
wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame seen"
sleep "$seconds"
xdotool key Escape
e2e_wait_exit "$pid" 1 || fail "still running a second after Escape"
wait "$pid"
status=$?
pid=
[ $status = 0 ] || fail "exit status $status"

"$render" "$work/main_tune.sc68" "$work/reference.wav" $(((seconds + 10) * pace)) || fail "sc68-render failed"
"$sound_check" compare "$work/played.raw" "$work/reference.wav" "$((seconds - 1))" || fail "not the tune"
rm -rf "$work"
echo PASS
