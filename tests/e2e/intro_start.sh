#!/usr/bin/env bash
# Starts the intro RUNS times in a row, as a user does (Retro! in the
# launcher, after a pause of up to half a second so that the launcher's tune
# is stopped at a different point each time), and checks each time that the
# intro's first frame is on the screen within LIMIT seconds of the click and
# that Escape then ends the program with status 0. A start that takes longer
# fails the test at once, after it has shown what every thread of the program
# and of its X server is waiting on. Prints the longest and the median time.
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
# Every X client here gets a few seconds: a server that does not answer must
# not hold up the look at what is waiting.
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

stalled() {
    echo "run $run: no first frame ${limit} s after Retro! (intro window: ${wid:-none})"
    echo "load: $(cat /proc/loadavg)"
    threads_of "$pid"
    threads_of "$xserver"
    fail "run $run: the intro took over $limit s to start"
}

times=()
for run in $(seq "$runs"); do
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$cracktro" 2>"$work/stderr" &
    pid=$!
    dialog=$(e2e_launcher_window) || fail "run $run: no launcher"
    sleep "$(awk -v r="$RANDOM" 'BEGIN { print (r % 500) / 1000 }')"
    e2e_launcher_press "$dialog" retro || fail "run $run: could not press Retro!"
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
        awk -v t="$(since "$clicked")" -v l="$limit" 'BEGIN { exit !(t > l) }' && stalled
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
