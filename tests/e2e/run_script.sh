#!/usr/bin/env bash
# A new user's first command: scripts/run.sh, from a clean copy of the tree,
# builds the program alone and opens the intro. Set-up is done on this
# machine, so the set-up step must do nothing (apt-get and sudo are replaced
# by stand-ins that only note that they were called).
#   run_script.sh SOURCE_DIR
set -u
. "$(dirname "$0")/e2e_lib.sh"
source_dir=$1
work=$(mktemp -d)
pid=
# What run.sh printed comes first, then why the test failed.
fail() {
    [ -s "$work/run.log" ] && sed 's/^/  | /' "$work/run.log" | tail -30
    e2e_fail "$@"
}

# The copy: every file git knows of, committed or not, ignored ones left out;
# without git, the tree less its build folders.
tree=$work/tree
mkdir "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$tree"
else
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -xf - -C "$tree"
fi
[ -x "$tree/scripts/run.sh" ] || fail "no scripts/run.sh in the copy"

mkdir "$work/stand-ins"
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/apt.log" >"$work/stand-ins/$tool"
    chmod +x "$work/stand-ins/$tool"
done

(cd "$tree" && exec env -u BUILD_DIR PATH="$work/stand-ins:$PATH" scripts/run.sh) \
    >"$work/run.log" 2>&1 &
pid=$!

# Building comes first: wait for the start (bounded), then for the window.
started=no
for _ in $(seq 1200); do
    grep -q '^run.sh: starting build/bin/cracktro$' "$work/run.log" && started=yes && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
[ $started = yes ] || fail "run.sh did not get to starting the intro"
[ -e "$work/apt.log" ] && fail "the set-up step called: $(cat "$work/apt.log")"
grep -q '^run.sh: checking the packages' "$work/run.log" || fail "run.sh does not say it checks packages"
grep -q '^run.sh: building the intro in build/$' "$work/run.log" || fail "run.sh does not say what it builds"

wid=$(e2e_intro_window)
[ -n "$wid" ] || fail "no intro window"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 720 ] && [ "$HEIGHT" = 576 ] || fail "window is ${WIDTH}x${HEIGHT}, not 720x576"
e2e_wait_first_frame "$X" "$Y" "$work/root.png" || fail "no frame shown"

# The program alone was built: no tools, no tests.
programs=$(ls "$tree/build/bin")
[ "$programs" = cracktro ] || fail "build/bin holds more than the program: $programs"
[ -e "$tree/build/tests/shell/shell_tests" ] && fail "the tests were built too"

xdotool key Escape
e2e_expect_exit_0 5 Escape
rm -rf "$work"
echo PASS
