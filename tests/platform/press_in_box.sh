#!/usr/bin/env bash
# Waits (bounded) for a top-level window with the given title to be shown,
# gives it the keyboard focus and presses the keys in it, one after another,
# as real input. With BOX_SHOT set, it first writes the box's WxH+X+Y
# (BOX_SHOT_AREA) to BOX_SHOT as raw RGB, 3 bytes a pixel, row after row.
#   press_in_box.sh TITLE KEY...
title=$1
for _ in $(seq 200); do
    id=$(xwininfo -root -tree | grep -F "\"$title\"" | head -1 | awk '{print $1}')
    [ -n "$id" ] && break
    sleep 0.05
done
[ -n "$id" ] || exit 1
# A dialog's window is made hidden and shown once painted: focus given to it
# before it is shown waits for ever (a busy machine shows it late).
for _ in $(seq 200); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.05
done
sleep 0.2
if [ -n "${BOX_SHOT:-}" ]; then
    import -window "$id" -crop "$BOX_SHOT_AREA" +repage -depth 8 "rgb:$BOX_SHOT.part" &&
        mv "$BOX_SHOT.part" "$BOX_SHOT"
fi
xdotool windowfocus --sync "$id" && xdotool key "${@:2}"
