#!/usr/bin/env bash
# Installs the build into a prefix, makes the Debian package and looks at it
# as a user's system would: its fields and dependencies, its files, what
# lintian finds in it, and the programs, the menu entry, the icons and the man
# pages unpacked into a scratch root.
#   install_check.sh BUILD_DIR VERSION E2E_LIB
set -u
build=$1 version=$2
. "$3"
work=$(mktemp -d)
failed=0
fail() { echo "FAIL: $*"; failed=1; }
trap 'rm -rf "$work"' EXIT

programs="cracktro cracktro-frames cracktro-video sc68-render"
# The developers' tools stay in the build tree.
not_installed="m68k-conformance make_art"
icon_sizes="16 22 24 32 48 64 128 256"
required="usr/share/applications/cracktro.desktop usr/share/man/man6/cracktro.6.gz"
required="$required usr/share/cracktro/tunes/main_tune.sc68 usr/share/cracktro/tunes/dialog_tune.sc68"
required="$required usr/share/doc/cracktro/copyright usr/share/doc/cracktro/changelog.gz"
for p in $programs; do required="$required usr/bin/$p"; done
for p in cracktro-frames cracktro-video sc68-render; do
    required="$required usr/share/man/man1/$p.1.gz"
done
required="$required usr/share/doc/cracktro/README.md usr/share/xscreensaver/config/cracktro.xml"
for s in $icon_sizes; do required="$required usr/share/icons/hicolor/${s}x$s/apps/cracktro.png"; done

# cmake --install into a prefix of our own.
cmake --install "$build" --prefix "$work/prefix/usr" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
for f in $required; do [ -f "$work/prefix/$f" ] || fail "cmake --install left out /$f"; done

# The package.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; exit 1; }
deb=$(ls "$work"/deb/*.deb)
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = cracktro ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ "$(field Section)" = misc ] || fail "section $(field Section)"
depends=$(field Depends)
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"
for lib in libc6 libstdc++6 libsdl2-2.0-0 libgl1 libopengl0 libglu1-mesa; do
    echo ", $depends," | grep -q "[ ,|]$lib[ ,(]" || fail "Depends does not name $lib"
done
# Every dependency is a real package: one of each group's names is installed
# here, where the program was built and runs.
IFS=',' read -ra groups <<<"$depends"
for g in "${groups[@]}"; do
    ok=no
    IFS='|' read -ra names <<<"$g"
    for n in "${names[@]}"; do
        n=$(echo "$n" | sed 's/(.*)//; s/ //g')
        dpkg-query -W -f='${Status}' "$n" 2>/dev/null | grep -q 'install ok installed' && ok=yes
    done
    [ $ok = yes ] || fail "no package of \"$g\" is installed here"
done

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
for f in $required; do grep -qx "$f" "$work/contents" || fail "the package leaves out /$f"; done
# Test helpers, tests, the developers' tools and build leftovers stay out.
if grep -E 'send_close|_tests?$|\.a$|\.h$|/include/|CMake' "$work/contents"; then
    fail "the package holds files that are not for users"
fi
for p in $not_installed; do
    grep -E "/$p(\.[0-9]\.gz)?$" "$work/contents" && fail "the package holds $p, a developers' tool"
done
grep '^usr/bin/.' "$work/contents" | sort >"$work/bin"
for p in $programs; do echo "usr/bin/$p"; done | sort | diff - "$work/bin" >/dev/null ||
    fail "/usr/bin holds $(tr '\n' ' ' <"$work/bin"), not only $programs"

# Debian's own checks: no error. What lintian says is shown either way.
echo "lintian:"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/  /' | grep . || echo "  no tags"
[ $lintian_status = 0 ] || fail "lintian finds errors in the package (status $lintian_status)"

# Unpacked into a scratch root: the programs run, stripped as they are, and
# say the copyright line of the package's copyright file.
root=$work/root
dpkg-deb -x "$deb" "$root"
copyright=$(sed -n 's/^Copyright: /Copyright (c) /p' "$root/usr/share/doc/cracktro/copyright" | head -1)
for p in $programs; do
    got=$("$root/usr/bin/$p" --version 2>&1 | sed -n 1,2p)
    [ "$got" = "$p $version"$'\n'"$copyright" ] || fail "$p --version says \"$got\""
done

# XScreenSaver finds the hack in its folder of hacks, under the name its
# settings' description gives, started on the root window.
hack=$root/usr/libexec/xscreensaver/cracktro
[ "$(readlink -f "$hack")" = "$(readlink -f "$root/usr/bin/cracktro")" ] ||
    fail "/usr/libexec/xscreensaver/cracktro is not the installed cracktro"
xml=$root/usr/share/xscreensaver/config/cracktro.xml
xmllint --noout "$xml" || fail "the screensaver's settings are not well-formed"
grep -q '<screensaver name="cracktro"' "$xml" || fail "the settings name no hack cracktro"
grep -q '<command arg="--root"/>' "$xml" || fail "the settings do not start it on the root window"

# The menu entry is valid, names a program of the package and an icon that a
# desktop finds in every size it looks in.
desktop=$root/usr/share/applications/cracktro.desktop
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "the menu entry starts $exec_line, which is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for s in $icon_sizes; do
    png=$root/usr/share/icons/hicolor/${s}x$s/apps/$icon.png
    [ "$(identify -format '%wx%h %[channels]' "$png" 2>/dev/null)" = "${s}x$s srgba" ] ||
        fail "icon $png is $(identify -format '%wx%h %[channels]' "$png" 2>&1), not ${s}x$s with alpha"
done

# The installed README speaks of what is installed: every program it names
# in backquotes is in /usr/bin, and it sends nobody to the source tree's
# scripts or build folder.
readme=$root/usr/share/doc/cracktro/README.md
for p in $(grep -o '`[a-z0-9_-]*`' "$readme" | tr -d '`' | sort -u); do
    case " $programs $not_installed " in *" $p "*) [ -x "$root/usr/bin/$p" ] ||
        fail "the README names $p, which is not installed" ;; esac
done
for p in $programs; do grep -q "\`$p\`" "$readme" || fail "the README does not name $p"; done
grep -nE 'scripts/|build/|cmake|ctest' "$readme" && fail "the README sends the user to the source tree"

# The man pages read without warnings and carry the version, and send the
# reader only to pages the package holds.
for page in $(grep '^usr/share/man/' "$work/contents" | grep '\.gz$'); do
    warnings=$(zcat "$root/$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
    zcat "$root/$page" | grep -q "^\.TH .*\"cracktro $version\"" || fail "$page does not carry $version"
    for see in $(zcat "$root/$page" | sed -n '/^\.SH SEE ALSO/,/^\.SH/s/^\.BR \([^ ]*\) (\([0-9]\)).*/\1.\2/p'); do
        see=$(echo "$see" | sed 's/\\//g')
        [ -f "$root/usr/share/man/man${see##*.}/$see.gz" ] || fail "$page refers to $see, which is not installed"
    done
done

# And the installed intro opens its window.
"$root/usr/bin/cracktro" &
pid=$!
wid=$(e2e_intro_window)
if [ -z "$wid" ]; then
    fail "the installed intro shows no window"
    kill "$pid" 2>/dev/null
else
    xdotool key Escape
    e2e_wait_exit "$pid" 5 || { fail "the installed intro did not end on Escape"; kill "$pid"; }
    wait "$pid"
    status=$?
    [ $status = 0 ] || fail "the installed intro ended with status $status"
fi

echo "The package's files:"
grep -v '/$' "$work/contents" | sed 's|^|  /|'
[ $failed = 0 ] && echo PASS
exit $failed
