#!/usr/bin/env bash
# What the program sends to the sound device, heard through SDL's disk driver
# (or Wine's into a file), against what sc68-render makes of the tune: sample
# for sample from the first sound on, with no gap at the buffer boundaries.
#   tune_sound.sh intro|launcher|own CRACKTRO SOUND_CHECK SC68_RENDER SECONDS [PACE]
# intro: the main tune, from the first sound after the intro's main loop
# began, until Escape. launcher: the dialog tune, from the moment the dialog
# opens, and it stops when "or Die!" ends the program. own: the intro started
# at once with another image (the dialog tune's) given by --tune, which it
# plays in place of the main tune.
# PACE: how many seconds of sound the device plays in a second at most (1,
# real time, unless it runs ahead of it, as Wine's does into a file).
# Status 77 (a skip) while the program carries no such tune.
set -u
. "$(dirname "$0")/e2e_lib.sh"
usage() {
    echo "usage: tune_sound.sh intro|launcher|own CRACKTRO SOUND_CHECK SC68_RENDER SECONDS [PACE]" >&2
    exit 2
}
[ $# -ge 5 ] || usage
which=$1 cracktro=$2 sound_check=$3 render=$4 seconds=$5 pace=${6:-1}
case $which in
intro) tune=tune name=main_tune label="main tune" ending=Escape ;;
launcher) tune=dialog-tune name=dialog_tune label="dialog tune" ending='"or Die!"' ;;
own) tune=dialog-tune name=dialog_tune label="tune given by --tune" ending=Escape ;;
*) usage ;;
esac
work=$(mktemp -d)
pid=

e2e_tune_or_skip "$sound_check" "$tune" "$work/$name.sc68" "$label"

# With the intro, the launcher's tune goes to the same file first; the
# intro's device starts it afresh.
options=()
[ "$which" = own ] && options=(--start --tune "$work/$name.sc68")
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" "$cracktro" "${options[@]}" &
pid=$!
if [ "$which" != launcher ]; then
    if [ "$which" = own ]; then wid=$(e2e_window_after_launcher ""); else wid=$(e2e_intro_window); fi
    [ -n "$wid" ] || fail "no intro window"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame seen"
    sleep "$seconds"
    xdotool key Escape
else
    dialog=$(e2e_launcher_window)
    [ -n "$dialog" ] || fail "no launcher dialog"
    sleep "$seconds"
    e2e_launcher_press "$dialog" die
fi
e2e_expect_exit_0 1 "$ending"

"$render" "$work/$name.sc68" "$work/reference.wav" $(((seconds + 10) * pace)) || fail "sc68-render failed"
# At least all but the last second of the time it played.
"$sound_check" compare "$work/played.raw" "$work/reference.wav" "$((seconds - 1))" ||
    fail "not the $label"
if [ "$which" = launcher ]; then
    # And no more than the time the dialog was open and a second at the
    # device's pace: the tune stopped with the dialog.
    played=$(($(stat -c %s "$work/played.raw") / 4))
    [ "$played" -le $(((seconds + 1) * 44100 * pace)) ] || fail "$played frames played in $seconds s"
fi
rm -rf "$work"
echo PASS
