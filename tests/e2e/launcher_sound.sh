#!/usr/bin/env bash
# The launcher's tune, heard through SDL's disk driver: it plays from the
# moment the dialog opens, sample for sample what sc68-render makes of the
# dialog tune, and stops when "or Die!" ends the program.
#   launcher_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER SECONDS [PACE]
# PACE: how many seconds of sound the device plays in a second at most (1,
# real time, unless it runs ahead of it, as Wine's does into a file).
# Status 77 (a skip) while the program carries no dialog tune.
set -u
. "$(dirname "$0")/e2e_lib.sh"
cracktro=$1 sound_check=$2 render=$3 seconds=$4 pace=${5:-1}
work=$(mktemp -d)
pid=
fail() {
    echo "FAIL: $*"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
    exit 1
}

"$sound_check" dialog-tune "$work/dialog_tune.sc68"
status=$?
if [ $status = 77 ]; then
    rm -rf "$work"
    exit 77
fi
[ $status = 0 ] || fail "cannot write the dialog tune"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" "$cracktro" &
pid=$!
dialog=$(e2e_launcher_window)
[ -n "$dialog" ] || fail "no launcher dialog"
sleep "$seconds"
e2e_launcher_press "$dialog" die
e2e_wait_exit "$pid" 1 || fail "still running a second after \"or Die!\""
wait "$pid"
status=$?
pid=
[ $status = 0 ] || fail "exit status $status"

"$render" "$work/dialog_tune.sc68" "$work/reference.wav" $(((seconds + 10) * pace)) || fail "sc68-render failed"
# At least all but the last second of the time the dialog was open, and no
# more than that time and a second at the device's pace: the tune stopped
# with the dialog.
"$sound_check" compare "$work/played.raw" "$work/reference.wav" "$((seconds - 1))" ||
    fail "not the dialog tune"
played=$(($(stat -c %s "$work/played.raw") / 4))
[ "$played" -le $(((seconds + 1) * 44100 * pace)) ] || fail "$played frames played in $seconds s"
rm -rf "$work"
echo PASS
