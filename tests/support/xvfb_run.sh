#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb picks a free display itself
# (-displayfd), so tests started side by side never share one; xvfb-run's
# search for a free number can hand two tests the same display, and one
# test's server then vanishes under the other when it ends.
#   xvfb_run.sh [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENT]...
# The command finds the server's process id in XVFB_PID (to end the server
# under a program).
set -u
server_args="-screen 0 1920x1080x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: xvfb_run.sh [-s \"SERVER ARGUMENTS\"] COMMAND [ARGUMENT]..." >&2 && exit 2; }

work=$(mktemp -d)
xvfb=
finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

mkfifo "$work/display"
# shellcheck disable=SC2086
# -noreset: by default the server resets whenever its last client leaves, and
# a client that connects during a reset is turned away; the tests' xdotool
# polls come and go while the program opens its display, which made the
# program fail now and then with "cannot open the X display".
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$work/display" 2>"$work/log" &
xvfb=$!
if ! read -r number <"$work/display" || [ -z "$number" ]; then
  echo "xvfb_run.sh: Xvfb did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
XVFB_PID=$xvfb DISPLAY=:$number "$@"
status=$?
# A test that failed shows what the server said, and whether it is still
# there and answering.
if [ $status != 0 ] && [ $status != 77 ]; then
  state=gone
  kill -0 "$xvfb" 2>/dev/null && state="still running"
  DISPLAY=:$number xdpyinfo >/dev/null 2>&1 && answer="answers" || answer="does not answer"
  echo "xvfb_run.sh: the X server of display :$number is $state, and the display $answer a client" >&2
  [ -s "$work/log" ] && tail -20 "$work/log" | sed 's/^/  | /' >&2
fi
exit $status
