#!/usr/bin/env bash
# The launcher under Wine: its dialog shows (a screenshot of it is kept), and
# "or Die!" ends the program with status 0 without an intro window.
#   launcher_or_die.sh CRACKTRO CONTROL_MIDDLE... SCREENSHOT.png
set -u
cracktro=$1 screenshot=${*: -1}
finder=("${@:2:$#-2}")
pid=
fail() {
    echo "FAIL: $*"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exit 1
}

"$cracktro" &
pid=$!
middle=$("${finder[@]}" "Amiga Cracktro Remake" "or Die!") || fail "no \"or Die!\" in the launcher"
dialog=$(xdotool search --onlyvisible --name '^Amiga Cracktro Remake$' | head -1)
[ -n "$dialog" ] || fail "no launcher window"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot" || fail "no screenshot"
# shellcheck disable=SC2086
xdotool mousemove $middle click 1
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "still running five seconds after \"or Die!\""
wait "$pid"
status=$?
pid=
[ $status = 0 ] || fail "exit status $status"
echo PASS
