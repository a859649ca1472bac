#!/usr/bin/env bash
# Input faster than the intro's loop takes it (a message a frame), then what
# ends the intro: the program must end at once all the same, however much
# moved or was typed before. Prints how long it took.
#   intro_input_flood.sh CRACKTRO moves|click|typing [COUNT [SECONDS]]
# moves: COUNT pointer moves over the window, then Escape (ends within
# SECONDS, 1 by default); click: COUNT moves, then a left click; typing:
# COUNT keys typed as fast as the X server takes them, then Escape (the keys
# still queue, as the system's own queue keeps them: what is asked is that
# Escape is not lost and comes after at most a queue's worth of them, within
# SECONDS).
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 what=$2 count=${3:-600} limit=${4:-1}
work=$(mktemp -d)
pid=
e2e_case=$what

now() { date +%s.%N; }

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" &
pid=$!
wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no band seen"

case $what in
moves | click)
    # One xdotool for all the moves, so that they come faster than frames.
    moves=()
    for i in $(seq "$count"); do
        moves+=(mousemove $((X + 20 + i % 680)) $((Y + 20 + (i * 7) % 500)))
    done
    xdotool "${moves[@]}" || fail "xdotool could not move the pointer"
    ;;
typing)
    xdotool type --delay 0 "$(head -c "$count" /dev/zero | tr '\0' 'q')" ||
        fail "xdotool could not type"
    ;;
*) fail "unknown case" ;;
esac
start=$(now)
if [ "$what" = click ]; then
    xdotool click 1
else
    xdotool key Escape
fi
e2e_expect_exit_0 "$limit" "$count ${what} and then the end"
echo "PASS ($what): ended $(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }') s after $count"
rm -rf "$work"
