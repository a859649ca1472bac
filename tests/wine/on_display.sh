#!/usr/bin/env bash
# Runs COMMAND with Wine's windows on this X display. A prefix shows its
# windows on the display its server's desktop was started on, so the server
# is ended before (nothing else runs beside these tests) and after.
#   on_display.sh WINESERVER PREFIX COMMAND...
set -u
wineserver=$1 prefix=$2
shift 2
end_server() { WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null; WINEPREFIX=$prefix "$wineserver" -w; }
end_server
"$@"
status=$?
end_server
exit $status
