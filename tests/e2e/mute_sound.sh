#!/usr/bin/env bash
# cracktro --start --mute, heard through SDL's disk driver: silence while
# muted, then M, and from there the main tune sample for sample at the point
# it has reached (it went on unheard), against sc68-render's rendering.
#   mute_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER
# Status 77 (a skip) while the program carries no tune.
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 sound_check=$2 render=$3
work=$(mktemp -d)
pid=

e2e_tune_or_skip "$sound_check" tune "$work/tune.sc68" "main tune"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" "$cracktro" --start --mute &
pid=$!
wid=$(e2e_window_after_launcher none)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame seen"
sleep 3
xdotool windowfocus --sync "$wid" && xdotool key m
sleep 3
xdotool key Escape
e2e_expect_exit_0 1 Escape

"$render" "$work/tune.sc68" "$work/reference.wav" 20 || fail "sc68-render failed"
# Muted for at least the first 2.5 s of the 3; heard for at least 2 s after.
"$sound_check" resumed "$work/played.raw" "$work/reference.wav" 2.5 2 || fail "not muted, then the tune in step"
rm -rf "$work"
echo PASS
