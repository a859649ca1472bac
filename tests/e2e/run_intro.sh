#!/usr/bin/env bash
# Runs the intro on the current X display, checks its window and picture,
# ends it one way and checks that it exits promptly with status 0.
#   run_intro.sh CRACKTRO SEND_CLOSE escape|click|close|terminate|hangup SCREENSHOT.png [SECONDS [BORDER]]
# With SECONDS the screenshot is taken that long after the first frame, so
# that the picture has something typed on it. BORDER is the width of the thin
# border that Windows draws inside the window (0 where nothing draws one). The
# window's outer size leaves no room for it, so the picture, whose viewport
# hangs from the bottom left of what is inside, starts BORDER to the right and
# loses 2 x BORDER rows at the top.
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 send_close=$2 ending=$3 screenshot=$4 settle=${5:-0} border=${6:-0}
work=$(mktemp -d)
pid=
e2e_case=$ending

# With the tunes sounding (into a file: these machines have no sound card),
# so that every way out stops the music as well.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" &
pid=$!

wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no window titled \"Amiga Cracktro Remake\""
[ "$(xdotool getwindowname "$wid")" = "Amiga Cracktro Remake" ] || fail "wrong title"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 720 ] && [ "$HEIGHT" = 576 ] || fail "window is ${WIDTH}x${HEIGHT}, not 720x576"
# Centred on the 1920 x 1080 screen.
[ "$X" = 600 ] && [ "$Y" = 252 ] || fail "window at ($X, $Y), not (600, 252)"

e2e_wait_first_frame $((X + border)) $((Y - border)) "$work/root.png" || fail "no band seen"
if [ "$settle" != 0 ]; then
    sleep "$settle"
    import -window root "$work/root.png" 2>/dev/null || fail "no screenshot"
fi
convert "$work/root.png" -crop 720x576+"$X"+"$Y" +repage "$work/window.png"
# Spots of the picture, as far as the border leaves them in view.
first_y=$((2 * border)) last_x=$((719 - 2 * border))
for spot in "0 $first_y" "10 39" "10 40" "$last_x 439" "10 440" "$last_x 575" "5 250" "700 250"; do
    set -- $spot
    want=000000
    [ "$2" -ge 40 ] && [ "$2" -lt 440 ] && want=222222
    got=$(e2e_pixel "$work/window.png" $(($1 + border)) $(($2 - border)))
    [ "$got" = $want ] || fail "picture pixel ($1, $2) is #$got, not #$want"
done
if [ "$border" != 0 ]; then
    for spot in "0 0" "719 575" "360 0" "0 288"; do
        set -- $spot
        got=$(e2e_pixel "$work/window.png" "$1" "$2")
        [ "$got" != 000000 ] && [ "$got" != 222222 ] || fail "no border at ($1, $2)"
    done
fi
cp "$work/window.png" "$screenshot"

case $ending in
escape) xdotool key Escape ;;
click) xdotool mousemove $((X + 360)) $((Y + 288)) click 1 ;;
close) "$send_close" "$wid" || fail "could not send the close request" ;;
terminate) kill -TERM "$pid" ;;
hangup) kill -HUP "$pid" ;;
*) fail "unknown ending" ;;
esac

# It must be gone within a second.
e2e_expect_exit_0 1 "the $ending"
rm -rf "$work"
echo "PASS ($ending)"
