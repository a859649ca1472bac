#!/usr/bin/env bash
# Runs the intro on the current X display and looks at what it shows a few
# seconds in: the blue cube with its grey decals in the middle of the screen,
# white text typed from the top left, and a cube that turns between two
# screenshots taken at most five seconds apart.
#   intro_picture.sh CRACKTRO FIRST.png SECOND.png
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 first=$2 second=$3
pid=
# Number of pixels in a box of an image for which an -fx expression is true.
count() {
    convert "$1" -crop "$2" +repage -fx "$3" -format '%[fx:round(mean*w*h)]' info:
}

"$cracktro" &
pid=$!
wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"

# The picture: 640 x 400 at (40, 40) in the window. The cube's centre is
# buffer (160, 95), window (360, 230). The second line of text (buffer rows
# 12-19) lies on window rows 64-79; at 30 characters a second its first
# letters come after about two seconds, later on a slow machine, so wait for
# them (bounded) rather than for a fixed time.
text_line=640x16+40+64
white_expr='(r==1 && g==1 && b==1) ? 1 : 0'
white=0
for _ in $(seq 60); do
    sleep 0.5
    import -window root -crop 720x576+"$X"+"$Y" +repage "$first" || fail "no screenshot"
    white=$(count "$first" $text_line "$white_expr")
    [ "$white" -gt 40 ] && break
done
# The cube turns a step a drawn frame, so a machine that draws slowly (Wine's
# software GL on a busy machine) turns it less in the same time: look again,
# bounded, until it has turned.
changed=0
for _ in $(seq 10); do
    sleep 0.5
    import -window root -crop 720x576+"$X"+"$Y" +repage "$second" || fail "no second screenshot"
    changed=$(compare -metric AE "$first" "$second" null: 2>&1 | cut -d' ' -f1)
    [ "$changed" -gt 2000 ] && break
done
xdotool key Escape
wait "$pid" || fail "exit status $?"
pid=

cube_box=200x200+260+130
blue=$(count "$first" $cube_box '(r==0 && g==0 && b>0.2) ? 1 : 0')
grey=$(count "$first" $cube_box '(r==g && g==b && r>0.18) ? 1 : 0')
left=$(count "$first" 320x400+40+40 "$white_expr")
echo "blue $blue, grey $grey, white on the second line $white (left half $left), changed $changed"

# A blue face fills much of the box; the decals are a good share of it.
[ "$blue" -gt 8000 ] || fail "too little blue in the middle ($blue)"
[ "$grey" -gt 1500 ] || fail "too little decal grey in the middle ($grey)"
# Text is being typed: white pixels on the second line of text, starting on
# the left half of the picture.
[ "$white" -gt 40 ] || fail "no text typed on the second line ($white)"
[ "$left" -gt 20 ] || fail "no text on the left half ($left)"
# Soon after, the cube has turned.
[ "$changed" -gt 2000 ] || fail "the picture hardly changed ($changed pixels)"
echo PASS
