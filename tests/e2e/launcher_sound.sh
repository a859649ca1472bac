#!/usr/bin/env bash
# tune_sound.sh launcher, by the name the Wine run calls it.
#   launcher_sound.sh CRACKTRO SOUND_CHECK SC68_RENDER SECONDS [PACE]
exec bash "$(dirname "$0")/tune_sound.sh" launcher "$@"
