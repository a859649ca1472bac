#!/usr/bin/env bash
# Waits (bounded) for a dialog with the given title to be on the screen, gives
# it the keyboard focus and runs xdotool once for each command, WINDOW
# standing for the dialog's id. Each command is a process of its own, so
# that no command inherits a window from the one before it and sends its
# input there as a synthetic event: everything arrives as real input.
#   dialog_input.sh TITLE COMMAND [-- COMMAND]...
title=$1
shift
id=
for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.05
done
[ -n "$id" ] || exit 1
xdotool windowfocus --sync "$id" || exit 1
command=()
for word in "$@" --; do
    if [ "$word" = -- ]; then
        [ ${#command[@]} -gt 0 ] && xdotool "${command[@]}"
        command=()
    else
        command+=("${word//WINDOW/$id}")
    fi
done
