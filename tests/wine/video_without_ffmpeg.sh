#!/usr/bin/env bash
# cracktro-video.exe under Wine, where no ffmpeg.exe is on PATH: a message
# that says so, status 1, and nothing written. Then with a stand-in
# ffmpeg.exe on PATH (through WINEPATH), so that the Windows ways of starting
# it, feeding it and reading its failure are used: every frame and the
# sound's file reach it, OUT appears once it ends well; when it fails, its
# last lines are shown, status 1, nothing left.
#   video_without_ffmpeg.sh WINE_RUN CRACKTRO-VIDEO.exe FAKE_FFMPEG.exe
set -u
wine_run=$(realpath "$1") video=$(realpath "$2") fake=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
cd "$work" || fail "no scratch folder"
no_leftovers() {
    for f in intro.mkv.part intro.mp4 intro.mp4.part; do [ ! -e "$f" ] || fail "it left $f"; done
}

# Wine's PATH is the prefix's own (system32 and windows), which holds no
# ffmpeg.exe; WINEPATH would add to it.
unset WINEPATH
"$wine_run" "$video" --seconds 1 intro.mkv >out.txt 2>err.txt
status=$?
[ $status = 1 ] || fail "exit status $status, not 1; it said: $(cat err.txt)"
said=$(tr -d '\r' <err.txt)
expected="cracktro-video: ffmpeg.exe is not on PATH: put a folder that holds it on PATH"
[ "$said" = "$expected" ] || fail "it said [$said], not [$expected]"
[ ! -e intro.mkv ] || fail "it left intro.mkv"
no_leftovers
echo "without ffmpeg.exe: $said"

mkdir bin
cp "$fake" bin/ffmpeg.exe
export WINEPATH
WINEPATH=$("$wine_run" winepath -w "$work/bin" 2>/dev/null | tr -d '\r')
[ -n "$WINEPATH" ] || fail "no Windows name for $work/bin"
# The Windows folder for temporary files, where the scratch folder goes.
temp=$("$wine_run" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$("$wine_run" winepath -u "$temp" 2>/dev/null | tr -d '\r')
[ -d "$temp" ] || fail "no Unix name for Wine's TEMP ($temp)"
# A part file that a killed run left is taken away and made anew (it is
# created exclusively, so one in the way must not stop the run).
echo stale >intro.mkv.part
"$wine_run" "$video" --seconds 1 intro.mkv >out.txt 2>err.txt
status=$?
[ $status = 0 ] || fail "with the stand-in: exit status $status; it said: $(cat err.txt)"
# A second of 720 x 576 RGB frames, and a WAV of a second's 44,100 frames.
got=$(tr -d '\r' <intro.mkv)
[ "$got" = "$((60 * 720 * 576 * 3)) $((44 + 44100 * 4))" ] || fail "the stand-in got [$got]"
no_leftovers
left=$(ls -d "$temp"/cracktro-video-* 2>/dev/null)
[ -z "$left" ] || fail "it left its scratch folder: $left"
echo "with a stand-in ffmpeg.exe: it got $got bytes of frames and of sound"

FAKE_FFMPEG_FAIL=1 "$wine_run" "$video" --seconds 1 intro.mp4 >out.txt 2>err.txt
status=$?
[ $status = 1 ] || fail "with a failing stand-in: exit status $status; it said: $(cat err.txt)"
said=$(tr -d '\r' <err.txt)
grep -q "^line 12$" <<<"$said" || fail "the stand-in's last line is not shown: [$said]"
grep -q "^line 4$" <<<"$said" && fail "more than its last lines are shown: [$said]"
grep -q "^cracktro-video: ffmpeg .*: it exited with status 3; its last words:$" <<<"$said" ||
    fail "how it ended is not said: [$said]"
no_leftovers
left=$(ls -d "$temp"/cracktro-video-* 2>/dev/null)
[ -z "$left" ] || fail "it left its scratch folder: $left"
echo PASS
