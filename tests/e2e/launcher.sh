#!/usr/bin/env bash
# The launcher as a user meets it, on the current X display:
#   launcher.sh CRACKTRO SEND_CLOSE CASE OUT_DIR PICTURE.bmp
# CASE:
#   looks       opens centred with VSync ticked, FullScreen not, and its
#               picture (OUT_DIR/launcher.png is the dialog's screenshot);
#               Escape leaves it open; "or Die!" ends with status 0 and no
#               intro window
#   close       closing the dialog does the same as "or Die!"
#   hangup      a SIGHUP (the terminal it was started from has closed) too
#   keyboard    Retro! has the focus and its black frame from the start; Tab
#               goes or Die!, FullScreen, VSync; Return, with a check box
#               focused, presses Retro!: the intro opens in its window; the
#               dialog and the intro window carry the same 32 x 32 icon
#   fullscreen  "Retro!" with FullScreen ticked: a full-screen 640 x 480 intro
#               where the display has that mode; where it has not, the
#               question comes up, and Yes gives a centred 640 x 480 window
#               (OUT_DIR/fullscreen_WxH.png is the intro on a W x H screen)
#   fullscreen_no  on a screen without that mode, Tab takes the question's
#               focus from Yes to No, and Return there ends the program after
#               the second message, with no intro window and status 1
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 send_close=$2 case=$3 out=$4 picture=$5
work=$(mktemp -d)
pid=
e2e_case=$case

# The screen's size.
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

"$cracktro" &
pid=$!
dialog=$(e2e_launcher_window)
[ -n "$dialog" ] || fail "no launcher dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
dx=$X dy=$Y
[ "$dx" = $(((screen_w - 360) / 2)) ] && [ "$dy" = $(((screen_h - 120) / 2)) ] ||
    fail "dialog at ($dx, $dy), not centred on the ${screen_w} x ${screen_h} screen"

# The dialog as shown, once it has painted (its grey face).
shot() {
    for _ in $(seq 50); do
        import -window root -crop 360x120+"$dx"+"$dy" +repage "$1" 2>/dev/null &&
            [ "$(e2e_pixel "$1" 350 5)" = C0C0C0 ] && return 0
        sleep 0.1
    done
    return 1
}
# Black pixels inside a check box (13 x 13 at X, Y of the dialog, the white
# inside two pixels in).
ticked() {
    local n
    n=$(convert "$1" -crop 9x9+$(($2 + 2))+$(($3 + 2)) +repage -fx '(r==0 && g==0 && b==0) ? 1 : 0' \
        -format '%[fx:round(mean*w*h)]' info:)
    [ "$n" -gt 10 ]
}
# Boxes: VSync at (176, 50), FullScreen at (176, 20), 15 high, the box a
# pixel down.
vsync_box="176 51" fullscreen_box="176 21"

# A window's _NET_WM_ICON as numbers: width, height, then the pixels.
icon_of() {
    xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null | sed 's/^_NET_WM_ICON = //'
}

no_intro_window_while_running() {
    while kill -0 "$pid" 2>/dev/null; do
        for id in $(xdotool search --onlyvisible --name '^Amiga Cracktro Remake$' 2>/dev/null); do
            [ "$id" != "$dialog" ] && fail "an intro window opened"
        done
        sleep 0.05
    done
}

# Ends in a second with status 0 and without an intro window.
expect_plain_exit() {
    local started=$SECONDS
    no_intro_window_while_running &
    local watcher=$!
    e2e_wait_exit "$pid" 1 || fail "still running a second after $1"
    wait "$pid"
    local status=$?
    pid=
    wait "$watcher" || exit 1
    [ $status = 0 ] || fail "exit status $status after $1"
    [ $((SECONDS - started)) -le 2 ] || fail "took too long"
}

case $case in
looks)
    shot "$work/dialog.png" || fail "the dialog shows no grey face"
    cp "$work/dialog.png" "$out/launcher.png"
    # shellcheck disable=SC2086
    ticked "$work/dialog.png" $vsync_box || fail "VSync is not ticked"
    # shellcheck disable=SC2086
    ticked "$work/dialog.png" $fullscreen_box && fail "FullScreen is ticked"
    # The picture at (10, 5), 75 x 110, inside its one-pixel sunken edge:
    # exactly the bitmap's inner 73 x 108 pixels.
    convert "$work/dialog.png" -crop 73x108+11+6 +repage "$work/shown.png"
    convert "$picture" -crop 73x108+1+1 +repage "$work/expected.png"
    differ=$(compare -metric AE "$work/shown.png" "$work/expected.png" null: 2>&1 | cut -d' ' -f1)
    [ "$differ" = 0 ] || fail "the picture differs from bitmap 103 in $differ pixels"
    [ "$(e2e_pixel "$work/dialog.png" 10 5)" = 808080 ] || fail "no sunken edge"
    [ "$(e2e_pixel "$work/dialog.png" 84 114)" = FFFFFF ] || fail "no sunken edge"

    # Apart, so that the key is real input rather than an event sent to the window.
    xdotool windowfocus --sync "$dialog" && xdotool key Escape
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "Escape ended the launcher"
    # shellcheck disable=SC2086
    e2e_launcher_click "$dialog" $e2e_launcher_die
    expect_plain_exit '"or Die!"'
    ;;
keyboard)
    shot "$work/dialog.png" || fail "the dialog shows no grey face"
    dialog_icon=$(icon_of "$dialog")
    case $dialog_icon in "32, 32, "*[1-9]*) ;; *) fail "the dialog has no icon: $dialog_icon" ;; esac
    # Buttons at (110, 80) and (238, 80), 80 x 30: the black frame on Retro!
    # alone, and its dotted focus rectangle four pixels in.
    [ "$(e2e_pixel "$work/dialog.png" 110 80)" = 000000 ] || fail "Retro! has no black frame"
    [ "$(e2e_pixel "$work/dialog.png" 238 80)" = 000000 ] && fail "or Die! has a black frame"
    [ "$(e2e_pixel "$work/dialog.png" 114 84)" = 000000 ] || fail "Retro! shows no focus"
    # Three Tabs from Retro!: or Die!, FullScreen, VSync, which Space unticks.
    xdotool windowfocus --sync "$dialog" && xdotool key Tab Tab Tab space
    sleep 0.3
    shot "$work/keyed.png" || fail "the dialog shows no grey face after the keys"
    # shellcheck disable=SC2086
    ticked "$work/keyed.png" $vsync_box && fail "Tab Tab Tab Space did not untick VSync"
    # shellcheck disable=SC2086
    ticked "$work/keyed.png" $fullscreen_box && fail "FullScreen got ticked"
    [ "$(e2e_pixel "$work/keyed.png" 110 80)" = 000000 ] ||
        fail "Retro! lost its black frame to a check box"
    xdotool windowfocus --sync "$dialog" && xdotool key Return
    wid=$(e2e_window_after_launcher "$dialog")
    [ -n "$wid" ] || fail "Return opened no intro window"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = 720 ] && [ "$HEIGHT" = 576 ] || fail "intro window is ${WIDTH}x${HEIGHT}"
    [ "$(icon_of "$wid")" = "$dialog_icon" ] || fail "the intro window's icon is not the dialog's"
    xdotool windowfocus --sync "$wid" && xdotool key Escape
    e2e_expect_exit_0 2 Escape
    ;;
fullscreen_no)
    shot "$work/dialog.png" || fail "the dialog shows no grey face"
    # shellcheck disable=SC2086
    e2e_launcher_click "$dialog" $e2e_launcher_fullscreen
    sleep 0.3
    # shellcheck disable=SC2086
    e2e_launcher_click "$dialog" $e2e_launcher_retro
    box=$(e2e_titled_window "Amiga Retro Remake") || fail "no question about windowed mode"
    sleep 0.2
    xdotool windowfocus --sync "$box" && xdotool key Tab Return
    farewell=$(e2e_titled_window "ERROR") || fail "no \"Program Will Now Close.\" after No"
    sleep 0.2
    no_intro_window_while_running &
    watcher=$!
    xdotool windowfocus --sync "$farewell" && xdotool key Return
    # The intro window could not be had: status 1, as the README says.
    e2e_wait_exit "$pid" 5 || fail "still running after the second message"
    wait "$pid"
    status=$?
    pid=
    wait "$watcher" || exit 1
    [ $status = 1 ] || fail "exit status $status after the second message"
    ;;
close)
    shot "$work/dialog.png" || fail "the dialog shows no grey face"
    "$send_close" "$dialog" || fail "could not send the close request"
    expect_plain_exit "the close request"
    ;;
hangup)
    shot "$work/dialog.png" || fail "the dialog shows no grey face"
    kill -HUP "$pid"
    expect_plain_exit "a SIGHUP"
    ;;
fullscreen)
    shot "$work/dialog.png" || fail "the dialog shows no grey face"
    # shellcheck disable=SC2086
    e2e_launcher_click "$dialog" $e2e_launcher_fullscreen
    sleep 0.3
    shot "$work/ticked.png"
    # shellcheck disable=SC2086
    ticked "$work/ticked.png" $fullscreen_box || fail "a click did not tick FullScreen"
    if [ "$screen_w" = 640 ] && [ "$screen_h" = 480 ]; then
        # With VSync ticked, as it starts: the 60 Hz asked for is met by
        # Xvfb's one mode, which tells no refresh rate.
        # shellcheck disable=SC2086
        e2e_launcher_click "$dialog" $e2e_launcher_retro
        want_x=0 want_y=0
    else
        # shellcheck disable=SC2086
        e2e_launcher_click "$dialog" $e2e_launcher_retro
        # Refused: the question, and Yes (its default button).
        box=$(e2e_titled_window "Amiga Retro Remake") || fail "no question about windowed mode"
        sleep 0.2
        xdotool windowfocus --sync "$box" && xdotool key Return
        want_x=$(((screen_w - 640) / 2)) want_y=$(((screen_h - 480) / 2))
    fi
    wid=$(e2e_window_after_launcher "$dialog")
    [ -n "$wid" ] || fail "no intro window"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "intro window is ${WIDTH}x${HEIGHT}"
    [ "$X" = "$want_x" ] && [ "$Y" = "$want_y" ] || fail "intro window at ($X, $Y)"
    # The cube's blue in the middle of the window once frames come.
    blue=0
    for _ in $(seq 50); do
        import -window root -crop 640x480+"$X"+"$Y" +repage "$work/intro.png" 2>/dev/null
        blue=$(convert "$work/intro.png" -crop 200x200+220+140 +repage \
            -fx '(r==0 && g==0 && b>0.2) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
        [ "$blue" -gt 2000 ] && break
        sleep 0.1
    done
    [ "$blue" -gt 2000 ] || fail "no cube shown in the intro window"
    cp "$work/intro.png" "$out/fullscreen_${screen_w}x${screen_h}.png"
    xdotool windowfocus --sync "$wid" && xdotool key Escape
    e2e_expect_exit_0 2 Escape
    ;;
*) fail "unknown case" ;;
esac
rm -rf "$work"
echo "PASS ($case)"
