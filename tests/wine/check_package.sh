#!/usr/bin/env bash
# Makes the Windows package in the build tree and looks inside: the programs,
# the tunes, the read-me and the licence, each program importing only Windows' own DLLs,
# and the unpacked programs starting on their own.
#   check_package.sh CPACK OBJDUMP WINE_RUN BUILD_DIR ZIP_NAME TUNES_DIR WORK
set -u
cpack=$1 objdump=$2 wine_run=$3 build=$4 zip_name=$5 tunes_dir=$6 work=$7
fail() {
    echo "FAIL: $*"
    exit 1
}
# Windows' own: the kernel, windows and drawing, OpenGL and GLU, the C
# runtime every Windows has, the multimedia library for wave output, and
# the registry's (the screensaver's one setting).
system_dlls=" kernel32.dll user32.dll gdi32.dll opengl32.dll glu32.dll msvcrt.dll winmm.dll advapi32.dll "

(cd "$build" && "$cpack" -G ZIP >/dev/null) || fail "cpack failed"
zip="$build/$zip_name.zip"
[ -f "$zip" ] || fail "no $zip"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
top="$work/$zip_name"

expected="LICENSE.txt README.txt cracktro-frames.exe cracktro-video.exe cracktro.exe cracktro.scr"
expected="$expected sc68-render.exe"
for tune in "$tunes_dir"/*.sc68; do [ -f "$tune" ] && expected="$expected tunes/$(basename "$tune")"; done
got=$(cd "$top" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
want=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$got" = "$want" ] || fail "the package holds [$got], not [$want]"

# The screensaver is the intro itself under the name the system looks for.
cmp -s "$top/cracktro.exe" "$top/cracktro.scr" || fail "cracktro.scr is not cracktro.exe"

for exe in "$top"/*.exe; do
    dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | tr '\n' ' ')
    [ -n "$dlls" ] || fail "$(basename "$exe"): no imports read"
    for dll in $dlls; do
        case $system_dlls in *" $dll "*) ;; *) fail "$(basename "$exe") needs $dll" ;; esac
    done
    echo "$(basename "$exe"): $dlls"
done
# The intro's icon (102) is the first icon group of cracktro.exe, which the
# system shows for the file.
"$objdump" -p "$top/cracktro.exe" |
    awk '/Entry: ID: 0x00000e/ { group = 1; next } group && /Entry: ID:/ { print; exit }' |
    grep -q 'ID: 0x000066' || fail "cracktro.exe has no icon 102 among its resources"
for text in README.txt LICENSE.txt; do
    grep -q $'\r$' "$top/$text" || fail "$text has no CR LF line ends"
done
# Notepad shows the read-me's lines as they are, unwrapped: none is longer
# than the lines around it.
long=$(tr -d '\r' <"$top/README.txt" | awk 'length($0) > 78 { print NR ": " length($0) }')
[ -z "$long" ] || fail "README.txt has lines over 78 characters (line: length): $long"
copyright=$(grep -m1 '^Copyright (c) ' "$top/LICENSE.txt" | tr -d '\r')
[ -n "$copyright" ] || fail "LICENSE.txt has no copyright line"
grep -qF "$copyright"$'\r' "$top/README.txt" || fail "README.txt does not say $copyright"

# From the unpacked folder, with nothing of the build beside them.
"$wine_run" "$top/cracktro-frames.exe" >/dev/null 2>&1
[ $? = 2 ] || fail "the unpacked cracktro-frames.exe does not answer with its usage"
"$wine_run" "$top/cracktro-video.exe" >/dev/null 2>&1
[ $? = 2 ] || fail "the unpacked cracktro-video.exe does not answer with its usage"
"$wine_run" "$top/sc68-render.exe" >/dev/null 2>&1
[ $? = 2 ] || fail "the unpacked sc68-render.exe does not answer with its usage"
echo PASS
