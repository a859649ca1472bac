#!/usr/bin/env bash
# The intro window made larger than it asked for, as a tiling window manager
# or a user's forced resize does: the frame stays whole and centred in what
# the window got, black around it, and the intro still ends on Escape.
#   intro_resized.sh CRACKTRO
set -u
. "$(dirname "$0")/e2e_lib.sh"
[ $# = 1 ] || {
    echo "usage: intro_resized.sh CRACKTRO" >&2
    exit 2
}
cracktro=$1
work=$(mktemp -d)
pid=
SDL_AUDIODRIVER=dummy "$cracktro" &
pid=$!
wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame seen"
xdotool windowsize "$wid" 1000 800
# 140 and 112 around the 720 x 576 frame; its band 40 rows into it.
left=$((X + 140)) top=$((Y + 112))
for _ in $(seq 100); do
    import -window root "$work/root.png" 2>/dev/null
    [ "$(e2e_pixel "$work/root.png" $((left + 10)) $((top + 100)))" = 222222 ] &&
        [ "$(e2e_pixel "$work/root.png" $((X + 10)) $((top + 100)))" = 000000 ] && break
    sleep 0.1
done
inside=$(e2e_pixel "$work/root.png" $((left + 10)) $((top + 100)))
beside=$(e2e_pixel "$work/root.png" $((X + 10)) $((top + 100)))
below=$(e2e_pixel "$work/root.png" $((X + 500)) $((Y + 790)))
[ "$inside" = 222222 ] || fail "the band is not at the centred frame ($inside)"
[ "$beside" = 000000 ] || fail "left of the centred frame is not black ($beside)"
[ "$below" = 000000 ] || fail "below the centred frame is not black ($below)"
xdotool key --window "$wid" Escape 2>/dev/null || xdotool key Escape
e2e_expect_exit_0 2 Escape
rm -rf "$work"
echo PASS
