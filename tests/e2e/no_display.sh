#!/usr/bin/env bash
# With nowhere to show the intro the program says so on stderr and ends
# within a second with status 1; a window that cannot be opened ends the same
# way after its message. The dummy driver, asked for by name, is accepted but
# makes no OpenGL windows. Without XDG_RUNTIME_DIR (over ssh, from cron) the
# message comes alone.
#   no_display.sh CRACKTRO
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case name | environment | what stderr must say [| alone: nothing else]
# An environment that begins with "-u XDG_RUNTIME_DIR" runs without that
# variable (as over ssh or from cron), else it names an empty folder.
check() {
    local name=$1 environment=$2 expected=$3 alone=${4:-} pid status attempt ended=no
    local runtime=(XDG_RUNTIME_DIR="$work")
    if [ "${environment#-u XDG_RUNTIME_DIR}" != "$environment" ]; then
        runtime=(-u XDG_RUNTIME_DIR)
        environment=${environment#-u XDG_RUNTIME_DIR}
    fi
    # A program that runs on never ends in time; one that a busy machine
    # held up once gets two more tries.
    for attempt in 1 2 3; do
        # shellcheck disable=SC2086
        env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${runtime[@]}" $environment \
            "$cracktro" >"$work/out" 2>"$work/err" &
        pid=$!
        if e2e_wait_exit "$pid" 1; then
            ended=yes
            break
        fi
        # SIGTERM only asks for an orderly end, which a message box being
        # shown does not reach: this attempt is given up, so end it outright.
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        echo "($name: still running after a second in attempt $attempt)"
    done
    if [ $ended = no ]; then
        echo "FAIL ($name): still running after a second, three times"
        failed=1
        return
    fi
    wait "$pid"
    status=$?
    if [ $status != 1 ]; then
        echo "FAIL ($name): exit status $status, not 1"
        failed=1
    elif ! grep -qF -- "$expected" "$work/err"; then
        echo "FAIL ($name): stderr does not say \"$expected\":"
        sed 's/^/  | /' "$work/err"
        failed=1
    elif [ "$alone" = alone ] && grep -qvF -- "$expected" "$work/err"; then
        echo "FAIL ($name): stderr says more than \"$expected\":"
        sed 's/^/  | /' "$work/err"
        failed=1
    else
        echo "PASS ($name): $(grep -F -- "$expected" "$work/err")"
    fi
}

check "no display" "" "cracktro: there is no display to show the intro on"
check "wrong display" "DISPLAY=:7399" 'cracktro: cannot open the X display ":7399"'
check "driver asked for fails" "SDL_VIDEODRIVER=x11 DISPLAY=:7399" \
    'cracktro: the video driver "x11" named by SDL_VIDEODRIVER cannot be used'
check "window cannot be opened" "SDL_VIDEODRIVER=dummy" "ERROR: Window Creation Error."
# Without XDG_RUNTIME_DIR our message comes alone: no library's complaint
# about the variable before it.
check "no display, no XDG_RUNTIME_DIR" "-u XDG_RUNTIME_DIR" \
    "cracktro: there is no display to show the intro on" alone
check "wrong display, no XDG_RUNTIME_DIR" "-u XDG_RUNTIME_DIR DISPLAY=:7399" \
    'cracktro: cannot open the X display ":7399"' alone
check "Wayland display, no XDG_RUNTIME_DIR" "-u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0" \
    'cracktro: cannot open the Wayland display "wayland-0": XDG_RUNTIME_DIR, the folder of its socket, is not set.' alone
exit $failed
