#!/usr/bin/env bash
# Runs the intro for ten seconds, with VSync ticked or not, and checks its
# pace against the intro run off-line: the text typed by then must lie
# between what the off-line frames show a second before and a second after.
# With VSync ticked the frames shown a second (as the GL driver counts its
# swaps) must not exceed the display's rate (60: the virtual display tells
# none) + 2. Prints what it measured, the program's CPU time (all threads)
# among it. BORDER is the width of the border Windows draws inside the window
# (see run_intro.sh).
#   intro_pace.sh CRACKTRO CRACKTRO_FRAMES vsync|novsync [BORDER]
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 frames_tool=$2 mode=$3 border=${4:-0}
e2e_case=$mode
work=$(mktemp -d)
pid=
rate=60 seconds=10

now() { date +%s.%N; }
# White (text) pixels of a 320 x 200 picture; of a window's picture, which
# shows each pixel as a 2 x 2 block, a quarter of its white pixels.
white() {
    convert "$1" -fx '(r==1 && g==1 && b==1) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}
# The off-line frame nearest before (floor) or after (ceil) SECONDS, of those
# written a tenth of a second apart.
frame_at() {
    awk -v s="$2" -v dir="$work/frames" 'BEGIN {
        t = s * 10; n = int(t); if ("'"$1"'" == "ceil" && n < t) n++
        if (n < 1) n = 1
        printf "%s/frame-%05d.png", dir, n * 6 }'
}

"$frames_tool" --frames $(((seconds + 4) * 60)) --every 6 --out "$work/frames" >/dev/null ||
    fail "cracktro-frames failed"

# Mesa's own count of the frames shown, written once a second, the display
# of it hidden.
mkdir "$work/hud"
GALLIUM_HUD=fps GALLIUM_HUD_VISIBLE=false GALLIUM_HUD_PERIOD=1 GALLIUM_HUD_DUMP_DIR="$work/hud" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" 2>"$work/stderr" &
pid=$!
# The program's own CPU time is read where the process started is the
# program (not a wrapper that starts it under Wine).
ours=$([ "$(cat "/proc/$pid/comm" 2>/dev/null)" = cracktro ] && echo yes)
dialog=$(e2e_launcher_window) || fail "no launcher"
if [ "$mode" = novsync ]; then
    e2e_launcher_press "$dialog" vsync || fail "could not untick VSync"
fi
e2e_launcher_press "$dialog" retro || fail "could not press Retro!"
wid=$(e2e_window_after_launcher "$dialog") || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"

# The first frame came after the last look that did not find it began and
# before the one that did ended: the grey band beside the picture.
earliest=$(now)
for _ in $(seq 200); do
    before=$(now)
    import -window "$wid" "$work/window.png" 2>/dev/null &&
        [ "$(e2e_pixel "$work/window.png" $((border + 10)) $((100 - border)))" = 222222 ] && break
    earliest=$before
    sleep 0.05
done
latest=$(now)
[ "$(e2e_pixel "$work/window.png" $((border + 10)) $((100 - border)))" = 222222 ] ||
    fail "no frame seen"
ticks_at_start=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")

sleep "$(awk -v s="$latest" -v now="$(now)" -v n=$seconds 'BEGIN { d = s + n - now; print (d > 0 ? d : 0) }')"
shot_begins=$(now)
import -window "$wid" "$work/window.png" || fail "no screenshot"
shot_ends=$(now)
ticks=$(($(awk '{ print $14 + $15 }' "/proc/$pid/stat") - ticks_at_start))
[ -n "$ours" ] || ticks=
xdotool key Escape
e2e_expect_exit_0 2 "Escape"

convert "$work/window.png" -crop 640x400+$((border + 40))+$((40 - border)) +repage \
    "$work/picture.png"
typed=$(($(white "$work/picture.png") / 4))
# How long the intro had run when the screenshot was taken, at least and at
# most, and the off-line frames a second either side of that.
first=$(awk -v a="$shot_begins" -v b="$latest" 'BEGIN { printf "%.2f", a - b }')
last=$(awk -v a="$shot_ends" -v b="$earliest" 'BEGIN { printf "%.2f", a - b }')
least_frame=$(frame_at floor "$(awk -v t="$first" 'BEGIN { print t - 1 }')")
most_frame=$(frame_at ceil "$(awk -v t="$last" 'BEGIN { print t + 1 }')")
least=$(white "$least_frame") most=$(white "$most_frame")
cpu=n/a
[ -z "$ticks" ] ||
    cpu=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$first" \
        'BEGIN { printf "%.2f cores", t / hz / s }')
# The first second's count holds the start; the last one the end.
fps=$(sed -n '2,$p' "$work/hud/fps" 2>/dev/null | sed '$d' | sort -g | tail -1)
echo "$mode: $typed text pixels after $first to $last s (off-line: $least in" \
    "$(basename "$least_frame"), $most in $(basename "$most_frame")); at most ${fps:-?}" \
    "frames a second; CPU $cpu"
[ "$typed" -ge "$least" ] && [ "$typed" -le "$most" ] ||
    fail "$typed text pixels, not between $least and $most"
if [ "$mode" = vsync ]; then
    [ -n "$fps" ] || fail "the driver counted no frames"
    awk -v f="$fps" -v most=$((rate + 2)) 'BEGIN { exit !(f <= most) }' ||
        fail "$fps frames a second, more than $((rate + 2))"
fi
rm -rf "$work"
echo "PASS ($mode)"
