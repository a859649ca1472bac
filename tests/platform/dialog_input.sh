#!/usr/bin/env bash
# Waits (bounded) for a dialog with the given title to be on the screen, gives
# it the keyboard focus and runs xdotool with the arguments, WINDOW standing
# for the dialog's id:
#   dialog_input.sh TITLE XDOTOOL_ARGUMENT...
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
exec xdotool "${@//WINDOW/$id}"
