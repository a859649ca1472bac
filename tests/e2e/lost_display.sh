#!/usr/bin/env bash
# The X server ends under the program (CASE intro: while the intro plays;
# launcher: while the launcher is open): the program says that the display
# went away and ends at once with status 1, its sound thread ended first
# (an abort in the exit handlers used to follow), without an abort or a core.
#   lost_display.sh CRACKTRO intro|launcher
# Run by xvfb_run.sh, which names its server's process in XVFB_PID.
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 case=$2
work=$(mktemp -d)
pid=
e2e_case=$case
[ -n "${XVFB_PID:-}" ] || fail "no XVFB_PID: run under tests/support/xvfb_run.sh"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" 2>"$work/err" &
pid=$!
case $case in
intro)
    wid=$(e2e_intro_window)
    [ -n "$wid" ] || fail "no intro window"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame shown"
    ;;
launcher) [ -n "$(e2e_launcher_window)" ] || fail "no launcher dialog" ;;
*) fail "unknown case" ;;
esac
# Sounding, so that it has a sound thread to end.
sleep 0.5
[ -s "$work/sound.raw" ] || fail "no sound played"

kill -KILL "$XVFB_PID"
e2e_wait_exit "$pid" 3 || fail "still running 3 s after the X server ended"
wait "$pid"
status=$?
pid=
grep -E 'terminate|Abort|core dumped' "$work/err" && fail "it aborted"
[ $status = 1 ] || fail "exit status $status, not 1"
grep -qF "cracktro: the X display \"$DISPLAY\" went away" "$work/err" || {
    sed 's/^/  | /' "$work/err"
    fail "stderr does not say that the display went away"
}
rm -rf "$work"
echo "PASS ($case)"
