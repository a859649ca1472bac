#!/usr/bin/env bash
# cracktro.exe is a window program, which Windows starts from a console with
# no output of its own; yet its version, its help and its usage errors show
# in the console it was started from, and still go to a file when sent to
# one. The console is Wine's, on a terminal of the test's own (script);
# start /wait runs the program as a console on Windows does, with no
# standard handles, and waits for its exit status.
#   console_output.sh WINE_RUN CRACKTRO.exe LINUX_CRACKTRO
set -u
wine_run=$1 cracktro=$2 linux=$3
work=$(mktemp -d)
fail() {
    echo "FAIL: $*"
    rm -rf "$work"
    exit 1
}

# What the console shows for ARGUMENTS, as text in $shown: the terminal's
# cursor movements made spaces, its other controls and the line ends' CR
# dropped; the program's exit status in $status.
in_console() {
    local raw=$work/console.raw
    timeout 60 script -q -e -c "$(printf '%q ' "$wine_run" start /wait /unix "$cracktro" "$@")" \
        /dev/null >"$raw" 2>&1
    status=$?
    shown=$(perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$raw")
}

in_console --version
version=$shown
[ $status = 0 ] || fail "--version: exit status $status"
[ "$version" = "$("$linux" --version)" ] || fail "--version shows [$version]"

in_console --help
help=$shown
[ $status = 0 ] || fail "--help: exit status $status"
grep -qx 'Usage: cracktro' <<<"$help" || fail "--help shows no usage line: [$help]"
# The column of meanings stands after the longest option.
grep -qE -- '--version +show the version and exit' <<<"$help" || fail "--help shows no options"
grep -qE -- '--start +skip the launcher' <<<"$help" || fail "--help shows no --start"
grep -q 'SDL_' <<<"$help" && fail "--help names SDL's settings, which the Windows program has not"

in_console --no-such-option
error=$shown
[ $status = 2 ] || fail "a usage error: exit status $status"
grep -q "cracktro: unknown option --no-such-option" <<<"$error" || fail "a usage error shows [$error]"

# Sent to a file, the version goes there, as before.
"$wine_run" "$cracktro" --version >"$work/version.txt" || fail "--version into a file failed"
[ "$(tr -d '\r' <"$work/version.txt")" = "$version" ] || fail "the file holds [$(cat "$work/version.txt")]"
rm -rf "$work"
echo PASS
