# Shared steps of the end-to-end scripts (sourced, not run).

# Gets from a started intro to its intro window: prints the window's id, or
# nothing after 20 seconds. Everything that stands between the start and the
# intro window (a launcher, say) is to be got past here, so that every script
# that needs the window keeps working.
e2e_intro_window() {
    timeout 20 xdotool search --sync --name '^Amiga Cracktro Remake$' 2>/dev/null | head -1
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
