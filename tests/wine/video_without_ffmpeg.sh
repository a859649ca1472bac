#!/usr/bin/env bash
# cracktro-video.exe where no ffmpeg.exe is on Wine's PATH: a message that
# says so, status 1, and nothing written.
#   video_without_ffmpeg.sh WINE_RUN CRACKTRO-VIDEO.exe
set -u
wine_run=$1 video=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
cd "$work" || fail "no scratch folder"
# Wine's PATH is the prefix's own (system32 and windows), which holds no
# ffmpeg.exe; WINEPATH would add to it.
unset WINEPATH
"$wine_run" "$video" --seconds 1 intro.mkv >out.txt 2>err.txt
status=$?
[ $status = 1 ] || fail "exit status $status, not 1; it said: $(cat err.txt)"
said=$(tr -d '\r' <err.txt)
expected="cracktro-video: ffmpeg.exe is not on PATH: put a folder that holds it on PATH"
[ "$said" = "$expected" ] || fail "it said [$said], not [$expected]"
for f in intro.mkv intro.mkv.part; do [ ! -e "$f" ] || fail "it left $f"; done
echo PASS
