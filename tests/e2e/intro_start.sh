#!/usr/bin/env bash
# Starts the intro RUNS times in a row, as a user does (Retro! in the
# launcher, after a pause of up to half a second so that the launcher's tune
# is stopped at a different point each time), and checks each time that the
# launcher is up within LIMIT seconds of the start, that the intro's first
# frame is on the screen within LIMIT seconds of the click, and that Escape
# then ends the program with status 0. A step that takes longer fails the
# test at once, after it has shown what every thread of the program and of
# its X server is waiting on. Every X client here gets a few seconds, so that
# a server that does not answer cannot hold the test up. Prints the longest
# and the median time from the click to the first frame.
#   intro_start.sh CRACKTRO [RUNS [LIMIT]]
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 runs=${2:-40} limit=${3:-15}
work=$(mktemp -d)
pid=
# The X server this script talks to: xvfb_run.sh's, started beside it.
xserver=$(pgrep -P "$PPID" -x Xvfb | head -1)

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
x() { timeout 5 "$@"; }

# What each thread of process PID is doing, and its stacks where gdb is there.
threads_of() {
    local p=$1 task
    [ -n "$p" ] && [ -d "/proc/$p" ] || return 0
    echo "--- process $p: $(tr '\0' ' ' <"/proc/$p/cmdline")"
    for task in /proc/"$p"/task/*; do
        echo "thread ${task##*/} $(cat "$task/comm"): state $(cut -d' ' -f3 "$task/stat"), in $(cat "$task/wchan")"
    done
    if command -v gdb >/dev/null; then
        timeout 60 gdb -p "$p" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' |
            cut -c1-200
    fi
}

# Fails the run once more than LIMIT seconds have passed since FROM, saying
# what it waited for.
within_limit() {
    local from=$1 what=$2
    awk -v t="$(since "$from")" -v l="$limit" 'BEGIN { exit !(t > l) }' || return 0
    echo "run $run: $what after $limit s"
    echo "load: $(cat /proc/loadavg)"
    threads_of "$pid"
    threads_of "$xserver"
    fail "run $run: $what"
}

# The launcher: the window of the intro's title with a client area of
# 360 x 120.
launcher() {
    local id
    for id in $(x xdotool search --onlyvisible --name '^Amiga Cracktro Remake$' 2>/dev/null); do
        eval "$(x xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        [ "${WIDTH:-}" = 360 ] && [ "${HEIGHT:-}" = 120 ] && echo "$id" && return 0
    done
    return 1
}

times=()
for run in $(seq "$runs"); do
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" 2>"$work/stderr" &
    pid=$!
    started=$(now)
    until dialog=$(launcher); do
        kill -0 "$pid" 2>/dev/null || fail "run $run: the program ended before its launcher"
        within_limit "$started" "no launcher"
        sleep 0.1
    done
    sleep "$(awk -v r="$RANDOM" 'BEGIN { print (r % 500) / 1000 }')"
    # Two runs, as a user's move and click (see e2e_launcher_click).
    # shellcheck disable=SC2086,SC2154
    if ! { x xdotool mousemove --window "$dialog" $e2e_launcher_retro && x xdotool click 1; }; then
        fail "run $run: could not press Retro!"
    fi
    clicked=$(now)
    wid=
    while :; do
        if [ -z "$wid" ]; then
            for id in $(x xdotool search --name '^Amiga Cracktro Remake$' 2>/dev/null); do
                [ "$id" != "$dialog" ] && wid=$id
            done
        fi
        # The grey band beside the picture, in the window centred on the screen.
        if [ -n "$wid" ] && x import -window root "$work/root.png" 2>/dev/null &&
            [ "$(e2e_pixel "$work/root.png" 610 352)" = 222222 ]; then
            break
        fi
        kill -0 "$pid" 2>/dev/null || fail "run $run: the program ended before its first frame"
        within_limit "$clicked" "no first frame of the intro (intro window: ${wid:-none})"
        sleep 0.05
    done
    times+=("$(since "$clicked")")
    x xdotool key Escape
    e2e_expect_exit_0 5 "Escape (run $run)"
done
rm -rf "$work"
printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" '
    { t[NR] = $1 }
    END { printf "PASS: %d starts, Retro! to the first frame: median %.2f s, longest %.2f s\n",
          n, t[int((NR + 1) / 2)], t[NR] }'
