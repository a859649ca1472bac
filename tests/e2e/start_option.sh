#!/usr/bin/env bash
# The intro started from the command line, the launcher skipped: no dialog
# comes up at any time, the intro's window does with its first frame, and
# Escape ends the program with status 0.
#   start_option.sh CRACKTRO start|fullscreen
#   start       cracktro --start: the centred 720 x 576 window
#   fullscreen  cracktro --fullscreen --no-vsync on a display that has the
#               640 x 480 mode: the intro over the whole screen at (0, 0)
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 case=$2
work=$(mktemp -d)
pid=
e2e_case=$case

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
case $case in
start)
    options=(--start)
    want_w=720 want_h=576 want_x=$(((screen_w - 720) / 2)) want_y=$(((screen_h - 576) / 2))
    ;;
fullscreen)
    options=(--fullscreen --no-vsync)
    want_w=640 want_h=480 want_x=0 want_y=0
    ;;
*) fail "unknown case" ;;
esac

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" "${options[@]}" &
pid=$!

# Every window of the intro's title, until the intro's own is there: none of
# them may be the launcher (its client area 360 x 120).
wid=
for _ in $(seq 200); do
    for id in $(xdotool search --name '^Amiga Cracktro Remake$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        [ "${WIDTH:-}" = 360 ] && [ "${HEIGHT:-}" = 120 ] && fail "the launcher opened"
        [ "${WIDTH:-}" = "$want_w" ] && [ "${HEIGHT:-}" = "$want_h" ] && wid=$id
    done
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its intro window"
    sleep 0.1
done
[ -n "$wid" ] || fail "no ${want_w}x${want_h} window titled \"Amiga Cracktro Remake\""
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X" = "$want_x" ] && [ "$Y" = "$want_y" ] || fail "intro window at ($X, $Y)"
# The grey band beside the picture (the picture's rows 40 to 439 of the
# window, 400 of them at 2x, centred in the full screen's 480).
band_y=$((Y + (want_h - 400) / 2 - 100))
e2e_wait_first_frame "$X" "$band_y" "$work/root.png" || fail "no frame of the intro shown"
# Still no launcher, nor a second window of the title.
[ "$(xdotool search --name '^Amiga Cracktro Remake$' 2>/dev/null | wc -l)" = 1 ] ||
    fail "more than the intro's window"

# A key pressed in the first moments of a full-screen window can be lost on
# X11 (through the launcher as well): half a second first, as a person takes.
[ "$case" = fullscreen ] && sleep 0.5
xdotool windowfocus --sync "$wid" && xdotool key Escape
e2e_expect_exit_0 2 Escape
rm -rf "$work"
echo "PASS ($case)"
