#!/bin/sh
# The Windows program as the end-to-end scripts start a program. Sound that
# they send to a file through SDL's disk driver goes to that file through
# Wine's sound driver instead (wine_run.sh).
if [ "${SDL_AUDIODRIVER:-}" = disk ] && [ -n "${SDL_DISKAUDIOFILE:-}" ]; then
    export CRACKTRO_WINE_SOUND_FILE="$SDL_DISKAUDIOFILE"
fi
exec "$CRACKTRO_WINE_RUN" "$CRACKTRO_EXE" "$@"
