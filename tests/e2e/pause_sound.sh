#!/usr/bin/env bash
# cracktro --start, P after 3 s and P again 2 s later, seen and heard: while
# paused the picture stands still (two screenshots a second apart are the
# same) and SDL's disk driver gets silence; then the picture moves again and
# the tune goes on from the very sample where it stopped, against
# sc68-render's rendering.
#   pause_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER
# Status 77 (a skip) while the program carries no tune.
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 sound_check=$2 render=$3
work=$(mktemp -d)
pid=

e2e_tune_or_skip "$sound_check" tune "$work/tune.sc68" "main tune"

# The intro's window, as the screen shows it.
shot() { import -window root -crop "720x576+$X+$Y" +repage "$1" 2>/dev/null; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" "$cracktro" --start &
pid=$!
wid=$(e2e_window_after_launcher none)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame seen"
sleep 3
xdotool windowfocus --sync "$wid" && xdotool key p
sleep 0.5
shot "$work/held_a.png"
sleep 1
shot "$work/held_b.png"
sleep 0.5
xdotool key p
sleep 0.5
shot "$work/on_a.png"
sleep 0.5
shot "$work/on_b.png"
sleep 2
xdotool key Escape
e2e_expect_exit_0 1 Escape

same "$work/held_a.png" "$work/held_b.png" || fail "the picture moved while paused"
same "$work/on_a.png" "$work/on_b.png" && fail "the picture stood still after P again"
"$render" "$work/tune.sc68" "$work/reference.wav" 20 || fail "sc68-render failed"
# About 3 s heard, 2 s held, 3 s heard again.
"$sound_check" paused "$work/played.raw" "$work/reference.wav" 1.5 5 ||
    fail "not the tune held and gone on from where it stopped"
rm -rf "$work"
echo PASS
