#!/bin/sh
# The Windows program as the end-to-end scripts start a program.
exec "$CRACKTRO_WINE_RUN" "$CRACKTRO_EXE" "$@"
