#!/usr/bin/env bash
# The intro's picture larger than its window's 720 x 576, pixel for pixel:
# every pixel of the imitated screen a block of whole pixels, and the screen
# itself exactly one of the frames the intro shows off-line, with the band
# and the black around it where they belong.
#   scale2:    cracktro --start --scale 2 (on a 1920 x 1200 screen): a window
#              of 1440 x 1152, the screen at 4x at (80, 80) in it
#   f11, alt_enter: that key in a 720 x 576 window (on a 1920 x 1080 screen)
#              lays it over the screen, the screen at 5x (1600 x 1000) at
#              (160, 40); the key again puts the window back where it was,
#              the screen at 2x
#   window_id: as XScreenSaver's hack, --window-id into a 1000 x 700 window
#              of HOST_WINDOW's at (100, 50): the screen at 3x (960 x 600) at
#              (20, 50) in it; SIGTERM, as XScreenSaver ends its hacks, ends it
#   root:      --root on a 1920 x 1080 screen: the screen at 5x, as after F11
#   saver:     the Windows program under Wine (CRACKTRO is tests/wine's
#              cracktro.sh), named cracktro.scr as the zip holds it, with the
#              system's /s on a 1920 x 1080 screen: the screen at 5x; a jolt
#              of the mouse leaves it, a real move ends it with status 0
#   intro_scaled.sh CRACKTRO CRACKTRO_FRAMES CASE [HOST_WINDOW]
set -u
. "$(dirname "$0")/e2e_lib.sh"
[ $# -ge 3 ] || {
    echo "usage: intro_scaled.sh CRACKTRO CRACKTRO_FRAMES scale2|f11|alt_enter|window_id|root|saver" \
        "[HOST_WINDOW]" >&2
    exit 2
}
cracktro=$1 frames_tool=$2 e2e_case=$3 host_tool=${4:-}
host=
# The helper's window goes too.
fail() {
    [ -n "$host" ] && kill "$host" 2>/dev/null
    e2e_fail "$@"
}
work=$(mktemp -d)
pid=

# The first twelve seconds off-line, each frame's pixels as raw RGB, named by
# their digest: the intro's frame on the screen is one of these.
"$frames_tool" --frames 720 --every 1 --out "$work/frames" >/dev/null || fail "cracktro-frames failed"
mkdir "$work/rgb"
mogrify -path "$work/rgb" -format rgb "$work/frames"/*.png || fail "could not read the frames"
(cd "$work/rgb" && sha256sum ./*.rgb) >"$work/digests"

# The off-line frame that the screenshot SHOT shows in BOX (WxH+X+Y) at
# MULTIPLE times its size, each pixel a whole MULTIPLE x MULTIPLE block;
# prints its name, or what is wrong.
frame_shown() {
    local shot=$1 box=$2 multiple=$3 digest name
    convert "$shot" -crop "$box" +repage "$work/picture.png" || return 1
    convert "$work/picture.png" -sample '320x200!' "$work/small.png"
    [ "$(identify -format '%wx%h' "$work/picture.png")" = "$((320 * multiple))x$((200 * multiple))" ] || {
        echo "$box is not the screen at $multiple x"
        return 1
    }
    convert "$work/small.png" -scale "$((multiple * 100))%" "$work/blocks.png"
    local wrong
    wrong=$(compare -metric AE "$work/picture.png" "$work/blocks.png" null: 2>&1 | cut -d' ' -f1)
    [ "$wrong" = 0 ] || {
        echo "$wrong pixels of the picture are not in whole $multiple x $multiple blocks"
        return 1
    }
    convert "$work/small.png" -depth 8 rgb:"$work/small.rgb"
    digest=$(sha256sum <"$work/small.rgb" | cut -d' ' -f1)
    name=$(grep "^$digest " "$work/digests" | head -1 | sed 's/.*\.\/\(.*\)\.rgb/\1/')
    [ -n "$name" ] || {
        echo "the picture is none of the off-line frames"
        return 1
    }
    echo "$name"
}

# Every pixel of BOX in SHOT is COLOUR (six hex digits).
all_of() {
    local shot=$1 box=$2 colour=$3 colours
    colours=$(convert "$shot" -crop "$box" +repage -unique-colors -depth 8 -format '%w' info:)
    [ "$colours" = 1 ] && [ "$(convert "$shot" -crop "$box" +repage -depth 8 \
        -format '%[hex:u.p{0,0}]' info:)" = "$colour" ]
}

# Looks, up to five screenshots, for an exact frame in BOX at MULTIPLE; the
# screenshot stays in $work/shot.png. Fails the test with what was wrong.
expect_frame() {
    local box=$1 multiple=$2 what=$3 shown=
    for _ in $(seq 5); do
        import -window root "$work/shot.png" || fail "no screenshot"
        shown=$(frame_shown "$work/shot.png" "$box" "$multiple") && break
        sleep 0.3
    done
    [ -n "$shown" ] && frame_shown "$work/shot.png" "$box" "$multiple" >/dev/null ||
        fail "$what: $shown"
    echo "$what: off-line $shown, exact, at ${multiple}x in $box"
}

# Waits (up to 10 seconds) until the screen's pixel X, Y is COLOUR.
wait_for_pixel() {
    for _ in $(seq 100); do
        import -window root "$work/shot.png" 2>/dev/null
        [ "$(e2e_pixel "$work/shot.png" "$1" "$2")" = "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

# As XScreenSaver ends its hacks: SIGTERM, and an orderly end with status 0.
end_as_a_screensaver() {
    kill -TERM "$pid"
    e2e_expect_exit_0 5 SIGTERM
    [ -z "$host" ] || kill "$host"
    rm -rf "$work"
    echo "PASS ($e2e_case)"
    exit 0
}

case $e2e_case in
window_id)
    "$host_tool" 100 50 1000 700 >"$work/host_id" &
    host=$!
    for _ in $(seq 50); do
        [ -s "$work/host_id" ] && break
        sleep 0.1
    done
    SDL_AUDIODRIVER=dummy "$cracktro" --window-id "$(cat "$work/host_id")" &
    pid=$!
    # The band reaches the window's left edge.
    wait_for_pixel 105 400 222222 || fail "nothing drawn in the window"
    expect_frame "960x600+120+100" 3 "in a 1000 x 700 window"
    all_of "$work/shot.png" "20x600+100+100" 222222 || fail "no band left of the picture"
    all_of "$work/shot.png" "20x600+1080+100" 222222 || fail "no band right of the picture"
    all_of "$work/shot.png" "1000x50+100+50" 000000 || fail "not black above the band"
    all_of "$work/shot.png" "1000x50+100+700" 000000 || fail "not black below the band"
    end_as_a_screensaver
    ;;
saver)
    cp "$CRACKTRO_EXE" "$work/cracktro.scr" || fail "no Windows program to copy"
    xdotool mousemove 960 540
    CRACKTRO_EXE=$work/cracktro.scr "$cracktro" /s &
    pid=$!
    wait_for_pixel 5 500 222222 || fail "/s did not lay the intro over the screen"
    expect_frame "1600x1000+160+40" 5 "as the screensaver"
    all_of "$work/shot.png" "160x1000+0+40" 222222 || fail "no band left of the picture"
    all_of "$work/shot.png" "1920x40+0+0" 000000 || fail "not black above the band"
    xdotool mousemove 961 541
    sleep 0.5
    xdotool mousemove 963 538
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "a jolt of the mouse ended the screensaver"
    xdotool mousemove 1200 700
    e2e_expect_exit_0 10 "a move of the mouse"
    rm -rf "$work"
    echo "PASS ($e2e_case)"
    exit 0
    ;;
root)
    SDL_AUDIODRIVER=dummy "$cracktro" --root &
    pid=$!
    wait_for_pixel 5 500 222222 || fail "nothing drawn on the root window"
    expect_frame "1600x1000+160+40" 5 "on the root window"
    all_of "$work/shot.png" "160x1000+0+40" 222222 || fail "no band left of the picture"
    all_of "$work/shot.png" "1920x40+0+0" 000000 || fail "not black above the band"
    end_as_a_screensaver
    ;;
scale2)
    SDL_AUDIODRIVER=dummy "$cracktro" --start --scale 2 &
    ;;
*)
    SDL_AUDIODRIVER=dummy "$cracktro" --start &
    ;;
esac
pid=$!
wid=$(e2e_titled_window "Amiga Cracktro Remake") || fail "no intro window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/shot.png" || fail "no frame seen"

case $e2e_case in
scale2)
    [ "${WIDTH}x$HEIGHT" = 1440x1152 ] || fail "the window is ${WIDTH}x$HEIGHT, not 1440x1152"
    expect_frame "1280x800+$((X + 80))+$((Y + 80))" 4 "at --scale 2"
    # The band across the window's width over the picture's rows, black
    # above and below it.
    all_of "$work/shot.png" "80x800+$X+$((Y + 80))" 222222 || fail "no band left of the picture"
    all_of "$work/shot.png" "80x800+$((X + 1360))+$((Y + 80))" 222222 ||
        fail "no band right of the picture"
    all_of "$work/shot.png" "1440x80+$X+$Y" 000000 || fail "not black above the band"
    all_of "$work/shot.png" "1440x272+$X+$((Y + 880))" 000000 || fail "not black below the band"
    ;;
f11 | alt_enter)
    [ "${WIDTH}x$HEIGHT" = 720x576 ] || fail "the window is ${WIDTH}x$HEIGHT, not 720x576"
    window_x=$X window_y=$Y
    key=F11
    [ "$e2e_case" = alt_enter ] && key=alt+Return
    xdotool key "$key"
    # The band reaches the screen's left edge.
    wait_for_pixel 5 500 222222 || fail "$key did not lay the window over the screen"
    expect_frame "1600x1000+160+40" 5 "after $key"
    # Looked at once the window is back: from the cube's first flip (8.5 s
    # of the clock) a frame that came late shows no off-line frame.
    mv "$work/shot.png" "$work/filled.png"
    xdotool key "$key"
    wait_for_pixel 5 500 000000 || fail "$key again did not put the window back"
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$X,$Y ${WIDTH}x$HEIGHT" = "$window_x,$window_y 720x576" ] ||
        fail "put back at $X,$Y ${WIDTH}x$HEIGHT, not $window_x,$window_y 720x576"
    expect_frame "640x400+$((X + 40))+$((Y + 40))" 2 "put back"
    all_of "$work/filled.png" "160x1000+0+40" 222222 || fail "no band left of the picture"
    all_of "$work/filled.png" "160x1000+1760+40" 222222 || fail "no band right of the picture"
    all_of "$work/filled.png" "1920x40+0+0" 000000 || fail "not black above the band"
    all_of "$work/filled.png" "1920x40+0+1040" 000000 || fail "not black below the band"
    ;;
*)
    fail "no such case"
    ;;
esac

xdotool key Escape
e2e_expect_exit_0 2 Escape
rm -rf "$work"
echo "PASS ($e2e_case)"
