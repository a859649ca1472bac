#!/usr/bin/env bash
# Without a sound device (as on a machine without a sound card) the launcher
# and the intro run silent: no window of any other title shows (a message
# box would), and Escape ends the intro with status 0.
#   silent_without_sound.sh CRACKTRO
set -u
. "$(dirname "$0")/../e2e/e2e_lib.sh"
cracktro=$1
work=$(mktemp -d)
pid=

# Every shown top-level window has the intro's title, for SECONDS.
only_the_intros_windows() {
    local id name
    for _ in $(seq $(($1 * 10))); do
        for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
            [ "$name" = "Amiga Cracktro Remake" ] || fail "a window \"$name\" showed"
        done
        sleep 0.1
    done
}

(unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE CRACKTRO_WINE_SOUND_FILE && exec "$cracktro") &
pid=$!
dialog=$(e2e_launcher_window) || fail "no launcher dialog"
only_the_intros_windows 1
e2e_launcher_press "$dialog" retro || fail "no \"Retro!\""
wid=$(e2e_window_after_launcher "$dialog")
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame $((X + 1)) $((Y - 1)) "$work/root.png" || fail "no frame seen"
only_the_intros_windows 2
xdotool key Escape
e2e_expect_exit_0 1 Escape
rm -rf "$work"
echo PASS
