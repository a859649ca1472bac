#!/usr/bin/env bash
# The intro started with pages of a file of ours: their first row as the
# window shows it, once typed, pixel for pixel what cracktro-frames makes of
# the same file (our own first row is blank, so nothing else can show there).
#   own_pages.sh CRACKTRO CRACKTRO_FRAMES
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 frames=$2
work=$(mktemp -d)
pid=
printf 'HELLO, WORLD.\n%%\nAND A SECOND PAGE\n' >"$work/pages.txt"

# The row typed off-line: 13 characters, one every second frame from frame 2.
"$frames" --frames 40 --pages "$work/pages.txt" --out "$work/frames" || fail "cracktro-frames failed"
# Buffer columns 40 to 91, rows 0 to 7 of the picture, at the window's twice.
convert "$work/frames/frame-00040.png" -crop 52x8+40+0 +repage -sample 200% "$work/want.png" ||
    fail "no expected row"

SDL_AUDIODRIVER=dummy "$cracktro" --start --pages "$work/pages.txt" &
pid=$!
wid=$(e2e_window_after_launcher "")
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The picture's top left is at (40, 40) in the window: the row at (120, 40).
differ=
for _ in $(seq 50); do
    sleep 0.2
    import -window root -crop 104x16+$((X + 120))+$((Y + 40)) +repage "$work/got.png" || continue
    differ=$(compare -metric AE "$work/got.png" "$work/want.png" null: 2>&1 | cut -d' ' -f1)
    [ "$differ" = 0 ] && break
done
xdotool key Escape
e2e_expect_exit_0 1 Escape
[ "$differ" = 0 ] || fail "the first row is not the file's ($differ pixels differ)"
rm -rf "$work"
echo PASS
