#!/usr/bin/env bash
# The launcher under Wine: its dialog shows centred with the client area and
# the controls of the launcher's table, VSync ticked and FullScreen not, and
# exactly its picture (a screenshot of it is kept); Retro!, the default
# button, has the focus, and Tab goes round top to bottom; "or Die!" ends the
# program with status 0.
#   launcher_or_die.sh CRACKTRO PICTURE.bmp SCREENSHOT.png DIALOG_LAYOUT...
# DIALOG_LAYOUT TITLE tells where a dialog and its controls are; clicks go
# where E2E_CONTROL_MIDDLE says the controls are (e2e_lib.sh).
set -u
. "$(dirname "$0")/../e2e/e2e_lib.sh"
cracktro=$1 picture=$2 screenshot=$3
layout_of=("${@:4}")
work=$(mktemp -d)
pid=

"$cracktro" &
pid=$!
dialog=$(e2e_launcher_window) || fail "no launcher dialog"
layout=$("${layout_of[@]}" "Amiga Cracktro Remake" | tr -d "\r") || fail "no layout of the launcher"
echo "$layout"

# 180 x 60 dialog units of the System font's 8 x 16 base units, centred on the
# 1920 x 1080 screen.
read -r _ client_x client_y client_width client_height < <(grep '^client ' <<<"$layout")
read -r _ window_x window_y window_width window_height < <(grep '^window ' <<<"$layout")
[ "${client_width}x$client_height" = 360x120 ] ||
    fail "client area ${client_width}x$client_height, not 360x120"
[ "$window_x" = $(((1920 - window_width) / 2)) ] && [ "$window_y" = $(((1080 - window_height) / 2)) ] ||
    fail "a ${window_width}x$window_height dialog at ($window_x, $window_y) is not centred"
# The table: class, style (child, visible, a tab stop but the picture, and
# the kind), check mark, x, y, width, height, text; in Tab's order, from
# Retro!, which was made a push button and the dialog has made its default.
want=$(cat <<'TABLE'
Button 50010001 0 110 80 80 30 Retro!
Button 50010000 0 238 80 80 30 or Die!
Button 50010003 0 176 20 90 15 FullScreen
Button 50010003 1 176 50 60 15 VSync
Static 50001a0e - 10 5 75 110 
TABLE
)
got=$(grep -v -e '^client ' -e '^window ' -e '^focus ' <<<"$layout")
[ "$got" = "$want" ] || fail "the controls are not those of the table:
$got"
grep -qx 'focus Retro!' <<<"$layout" || fail "Retro! has not the focus: $(grep '^focus' <<<"$layout")"

# The picture at (10, 5), 75 x 110, inside its one-pixel sunken edge:
# exactly the bitmap's inner 73 x 108 pixels, once the dialog has painted.
convert "$picture" -crop 73x108+1+1 +repage "$work/expected.png"
for _ in $(seq 50); do
    import -window root -crop 73x108+$((client_x + 11))+$((client_y + 6)) +repage "$work/shown.png" &&
        differ=$(compare -metric AE "$work/shown.png" "$work/expected.png" null: 2>&1 | cut -d' ' -f1)
    [ "$differ" = 0 ] && break
    sleep 0.1
done
[ "$differ" = 0 ] || fail "the picture differs from bitmap 103 in $differ pixels"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot" || fail "no screenshot"

# Three Tabs: or Die!, FullScreen, VSync, which Space unticks; the focus
# stays there.
xdotool windowfocus --sync "$dialog" && xdotool key Tab Tab Tab space
for _ in $(seq 50); do
    layout=$("${layout_of[@]}" "Amiga Cracktro Remake" | tr -d "\r")
    grep -q '^Button 5001000[0-9] 0 176 50 60 15 VSync$' <<<"$layout" && break
    sleep 0.1
done
grep -q '^Button 5001000[0-9] 0 176 50 60 15 VSync$' <<<"$layout" ||
    fail "Tab Tab Tab Space did not untick VSync:
$layout"
grep -qx 'focus VSync' <<<"$layout" || fail "VSync has not the focus: $(grep '^focus' <<<"$layout")"

e2e_launcher_press "$dialog" die || fail "no \"or Die!\" in the launcher"
e2e_expect_exit_0 5 '"or Die!"'
rm -rf "$work"
echo PASS
