#!/usr/bin/env bash
# Started with its standard streams closed, as some launchers, cron and
# desktop menus start programs, the intro still runs and ends promptly: what
# libraries write to stderr must not land in the X connection.
#   closed_streams.sh CRACKTRO
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1
work=$(mktemp -d)
pid=
# A program stuck on its way out ignores SIGTERM: a failure ends it outright.
fail() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    e2e_fail "$@"
}

# With whatever sound the machine has (none here: the sound library's
# notices about that are what reached stderr).
"$cracktro" </dev/null >&- 2>&- &
pid=$!
wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame shown"
xdotool windowfocus --sync "$wid" && xdotool key Escape
e2e_expect_exit_0 2 Escape
rm -rf "$work"
echo "PASS"
