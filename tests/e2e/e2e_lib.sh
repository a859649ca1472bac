# Shared steps of the end-to-end scripts (sourced, not run).

# The launcher's dialog, once it is on the screen with its controls (a click
# before that would be lost). Prints its id, or nothing after 20 seconds.
# Where the program can be asked where its controls are (the Windows build
# under Wine, whose dialog draws the system's frame inside its window:
# E2E_CONTROL_MIDDLE TITLE TEXT prints the screen position of a control's
# middle once it is shown), it is asked; else it is the window of the intro's
# title with a client area of 360 x 120.
e2e_launcher_window() {
    local id
    if [ -n "${E2E_CONTROL_MIDDLE:-}" ]; then
        $E2E_CONTROL_MIDDLE "Amiga Cracktro Remake" "or Die!" >/dev/null || return 1
        for _ in $(seq 50); do
            id=$(xdotool search --onlyvisible --name '^Amiga Cracktro Remake$' 2>/dev/null | head -1)
            [ -n "$id" ] && echo "$id" && return 0
            sleep 0.1
        done
        return 1
    fi
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --name '^Amiga Cracktro Remake$' 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
            if [ "${WIDTH:-}" = 360 ] && [ "${HEIGHT:-}" = 120 ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Clicks the launcher's control at X, Y of its client area, as a user would:
# two runs of xdotool, since a click chained after a move to a window would
# be sent to that window as a synthetic event instead of real input.
e2e_launcher_click() {
    xdotool mousemove --window "$1" "$2" "$3" && xdotool click 1
}
# The middles of the launcher's controls.
e2e_launcher_retro="150 95"
e2e_launcher_die="278 95"
e2e_launcher_fullscreen="190 27"
e2e_launcher_vsync="190 57"

# Clicks the launcher DIALOG's control NAME (retro, die, fullscreen or vsync)
# where it is: asked of the program where it can be (E2E_CONTROL_MIDDLE).
e2e_launcher_press() {
    local dialog=$1 name=$2 text middle
    case $name in
    retro) text="Retro!" ;;
    die) text="or Die!" ;;
    fullscreen) text="FullScreen" ;;
    vsync) text="VSync" ;;
    *) return 2 ;;
    esac
    if [ -n "${E2E_CONTROL_MIDDLE:-}" ]; then
        middle=$($E2E_CONTROL_MIDDLE "Amiga Cracktro Remake" "$text") || return 1
        # shellcheck disable=SC2086
        xdotool mousemove $middle && xdotool click 1
    else
        local offsets_name=e2e_launcher_$name
        # shellcheck disable=SC2086
        e2e_launcher_click "$dialog" ${!offsets_name}
    fi
}

# A top-level window titled TITLE exactly (SDL's message boxes among them,
# which xdotool's search does not find); its id, or nothing after 20 seconds.
e2e_titled_window() {
    local id
    for _ in $(seq 200); do
        id=$(xwininfo -root -tree | grep -F "\"$1\"" | head -1 | awk '{print $1}')
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}

# A window with the intro's title other than the launcher DIALOG (given or
# none); its id, or nothing after 20 seconds.
e2e_window_after_launcher() {
    local dialog=$1 id
    for _ in $(seq 200); do
        for id in $(xdotool search --name '^Amiga Cracktro Remake$' 2>/dev/null); do
            [ "$id" != "$dialog" ] && echo "$id" && return 0
        done
        sleep 0.1
    done
    return 1
}

# Gets from a started intro to its intro window: clicks "Retro!" in the
# launcher, then prints the intro window's id, or nothing after 20 seconds
# each. Everything that stands between the start and the intro window is got
# past here, so that every script that needs the window keeps working.
e2e_intro_window() {
    local dialog
    dialog=$(e2e_launcher_window) || return 0
    e2e_launcher_press "$dialog" retro || return 0
    e2e_window_after_launcher "$dialog"
}

# The colour of one pixel of an image as six hex digits.
e2e_pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info:; }

# Waits (up to 10 seconds) until the window at X, Y shows a presented frame:
# the grey band beside the picture. Leaves the screenshot in FILE.
e2e_wait_first_frame() {
    local x=$1 y=$2 file=$3
    for _ in $(seq 100); do
        import -window root "$file" 2>/dev/null
        [ "$(e2e_pixel "$file" $((x + 10)) $((y + 100)))" = 222222 ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to SECONDS (may be fractional) for process PID to end; true when it has.
e2e_wait_exit() {
    local pid=$1 seconds=$2
    local steps
    steps=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 20 }')
    for _ in $(seq "$steps"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    ! kill -0 "$pid" 2>/dev/null
}

# Ends the test as failed, saying why (after the case's name, where a script
# runs one of several cases and puts it in e2e_case): the program it started
# ($pid, when set) is killed and its scratch folder ($work, when set) removed.
# A script that has more to show on a failure defines fail() itself and ends
# it with e2e_fail.
e2e_fail() {
    echo "FAIL${e2e_case:+ ($e2e_case)}: $*"
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    [ -n "${work:-}" ] && rm -rf "$work"
    exit 1
}
fail() { e2e_fail "$@"; }

# One of the program's own tunes (sound_check's WHICH: tune or dialog-tune)
# written to FILE by SOUND_CHECK, to hear the program against; a program
# built without its tunes skips the test (status 77, $work removed), and a
# tune that cannot be written fails it, saying LABEL.
#   e2e_tune_or_skip SOUND_CHECK WHICH FILE LABEL
e2e_tune_or_skip() {
    local status
    "$1" "$2" "$3"
    status=$?
    if [ $status = 77 ]; then
        [ -n "${work:-}" ] && rm -rf "$work"
        exit 77
    fi
    [ $status = 0 ] || fail "cannot write the $4"
}

# The program started as $pid must end within SECONDS of WHAT (a key, a
# click, a request) and with status 0; else the test fails. pid is emptied
# once it has ended, so that a later failure kills nothing.
e2e_expect_exit_0() {
    local seconds=$1 what=$2 status
    e2e_wait_exit "$pid" "$seconds" || fail "still running $seconds s after $what"
    wait "$pid"
    status=$?
    pid=
    [ $status = 0 ] || fail "exit status $status after $what"
}

# PulseAudio and sway refuse to run as root: as root, the daemon runs as
# nobody, in FOLDER (inside the test's scratch folder WORK), which it owns and
# alone may enter, and the program reaches it by its socket there. Sets
# e2e_as_daemon_user to what starts the daemon's command (nothing when not root).
e2e_daemon_folder() {
    local work=$1 folder=$2
    e2e_as_daemon_user=()
    if [ "$(id -u)" = 0 ]; then
        chmod 711 "$work" # the daemon needs a way in to its folder
        chown -R 65534:65534 "$folder"
        e2e_as_daemon_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 700 "$folder"
}
