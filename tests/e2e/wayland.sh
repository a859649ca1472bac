#!/usr/bin/env bash
# The program on a Wayland compositor, natively (SDL's Wayland driver, no X
# server anywhere): sway, headless, with a screen of 1280 x 1024. The
# launcher shows and takes keys, Return opens the intro, which floats at the
# size it asked for and shows its frames, and Escape ends it. Then with
# FullScreen ticked where the compositor offers no 640 x 480 mode (SDL's
# emulated modes turned off): the question box shows, and its Yes gives the
# 640 x 480 window.
#   wayland.sh CRACKTRO
# sway refuses to run as root: as root it runs as nobody, in a folder of its
# own, and the program reaches it by its socket. The headless seat has no
# keyboard until a client makes one: a wtype that holds its virtual keyboard
# open is started before the program and ended after it.
set -u
. "$(dirname "$0")/e2e_lib.sh"
[ $# = 1 ] || {
    echo "usage: wayland.sh CRACKTRO" >&2
    exit 2
}
cracktro=$1
for tool in sway swaymsg grim wtype jq; do
    command -v "$tool" >/dev/null || fail "no $tool (scripts/setup.sh installs it)"
done
work=$(mktemp -d)
pid= compositor= holder=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
    rm -rf "$work"
}
fail() {
    [ -f "$work/runtime/log" ] && tail -5 "$work/runtime/log"
    [ -f "$work/program.log" ] && tail -5 "$work/program.log"
    cleanup
    pid= work=
    e2e_fail "$@"
}

runtime=$work/runtime
mkdir "$runtime"
echo "output HEADLESS-1 resolution 1280x1024" >"$runtime/config"
e2e_daemon_folder "$work" "$runtime"
"${e2e_as_daemon_user[@]}" env -i HOME="$runtime" XDG_RUNTIME_DIR="$runtime" PATH="$PATH" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$runtime/config" >"$runtime/log" 2>&1 &
compositor=$!
socket=
for _ in $(seq 100); do
    socket=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' 2>/dev/null | head -1)
    [ -n "$socket" ] && [ -S "$runtime/wayland-1" ] && break
    kill -0 "$compositor" 2>/dev/null || fail "sway did not start"
    sleep 0.1
done
[ -n "$socket" ] || fail "sway gives no socket"
unset DISPLAY
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-1 SWAYSOCK=$socket
export SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/played.raw

# The window titled TITLE whose content is WIDTH x HEIGHT: "X Y FLOATING"
# (its content's place on the screen), or nothing after 20 seconds.
window_at() {
    local title=$1 width=$2 height=$3 found
    for _ in $(seq 200); do
        found=$(swaymsg -t get_tree -r | jq -r --arg t "$title" --argjson w "$width" \
            --argjson h "$height" '.. | objects | select(.name? == $t and
              .window_rect.width == $w and .window_rect.height == $h) |
              "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.type)"' | head -1)
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.1
    done
    return 1
}

# Waits (up to 10 s) until the window titled TITLE with a content of WIDTH x
# HEIGHT shows COLOUR at DX, DY of its content, its place read afresh for
# each screenshot: the compositor may still move a window it has just mapped.
# Says what it saw last when it does not.
wait_drawn() {
    local title=$1 width=$2 height=$3 dx=$4 dy=$5 colour=$6 place seen=
    for _ in $(seq 100); do
        place=$(window_at "$title" "$width" "$height") || break
        set -- $place
        grim "$work/screen.png"
        seen=$(e2e_pixel "$work/screen.png" $(($1 + dx)) $(($2 + dy)))
        [ "$seen" = "$colour" ] && return 0
        sleep 0.1
    done
    echo "$seen at ${place:-no window}"
    return 1
}

# Waits (up to 10 s) until the compositor gives the window titled TITLE the
# keyboard: keys typed before that go nowhere.
wait_focused() {
    for _ in $(seq 100); do
        [ "$(swaymsg -t get_tree -r | jq --arg t "$1" '[.. | objects |
            select(.name? == $t and .focused == true)] | length')" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}

start() {
    wtype -s 120000 -k F24 &
    holder=$!
    # The seat's keyboard there before the program asks for it.
    for _ in $(seq 100); do
        [ "$(swaymsg -t get_inputs -r | jq '[.[] | select(.type == "keyboard")] | length')" -gt 0 ] &&
            break
        sleep 0.1
    done
    "$cracktro" >"$work/program.log" 2>&1 &
    pid=$!
}

finish() {
    e2e_expect_exit_0 2 "$1"
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    holder=
}

e2e_case="launcher and intro"
start
set -- $(window_at "Amiga Cracktro Remake" 360 120) || true
[ $# = 3 ] || fail "no launcher on the screen"
[ "$3" = floating_con ] || fail "the launcher is tiled ($3), not floating"
seen=$(wait_drawn "Amiga Cracktro Remake" 360 120 200 10 C0C0C0) ||
    fail "the launcher is not drawn ($seen)"
wait_focused "Amiga Cracktro Remake" || fail "the launcher never has the keyboard"
wtype -k Return
set -- $(window_at "Amiga Cracktro Remake" 720 576) || true
[ $# = 3 ] || fail "no 720 x 576 intro window after Return"
[ "$3" = floating_con ] || fail "the intro window is tiled ($3), not floating"
# The band's grey beside the picture.
seen=$(wait_drawn "Amiga Cracktro Remake" 720 576 10 100 222222) ||
    fail "no intro frame seen in its window ($seen)"
wtype -k Escape
finish Escape

e2e_case="the question box"
export SDL_VIDEO_WAYLAND_MODE_EMULATION=0
start
set -- $(window_at "Amiga Cracktro Remake" 360 120) || true
[ $# = 3 ] || fail "no launcher on the screen"
seen=$(wait_drawn "Amiga Cracktro Remake" 360 120 200 10 C0C0C0) ||
    fail "the launcher is not drawn ($seen)"
wait_focused "Amiga Cracktro Remake" || fail "the launcher never has the keyboard"
# The focus from Retro! past "or Die!" to FullScreen, ticked; Return then
# presses Retro!.
wtype -k Tab
wtype -k Tab
wtype -k space
wtype -k Return
set -- $(window_at "Amiga Retro Remake" 292 92) || true
[ $# = 3 ] || fail "no question box"
seen=$(wait_drawn "Amiga Retro Remake" 292 92 150 5 C0C0C0) ||
    fail "the question box is not drawn ($seen)"
wait_focused "Amiga Retro Remake" || fail "the question box never has the keyboard"
wtype -k Return
set -- $(window_at "Amiga Cracktro Remake" 640 480) || true
[ $# = 3 ] || fail "no 640 x 480 window after Yes"
seen=$(wait_drawn "Amiga Cracktro Remake" 640 480 10 100 222222) ||
    fail "no intro frame seen in the 640 x 480 window ($seen)"
wtype -k Escape
finish Escape

cleanup
echo PASS
