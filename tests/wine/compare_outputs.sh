#!/usr/bin/env bash
# The Windows build's outputs against the Linux build's, byte for byte.
#   compare_outputs.sh frames WINE_RUN LINUX_TOOL WINDOWS_TOOL WORK
#   compare_outputs.sh wav WINE_RUN LINUX_TOOL WINDOWS_TOOL WORK WRITE_TEST_TUNE TUNES_DIR
set -u
what=$1 wine_run=$2 linux=$3 windows=$4 work=$5
fail() {
    echo "FAIL: $*"
    exit 1
}
[ -x "$linux" ] || fail "no Linux build of $(basename "$linux") at $linux (CRACKTRO_HOST_BUILD_DIR)"
rm -rf "$work"
mkdir -p "$work"

case $what in
frames)
    # Steady steps, uneven ones that leave the angles between the whole
    # degrees, flips from early on, short page holds.
    n=0
    while read -r options; do
        n=$((n + 1))
        mkdir "$work/linux-$n" "$work/windows-$n"
        "$linux" $options --out "$work/linux-$n" >/dev/null || fail "Linux: $options"
        "$wine_run" "$windows" $options --out "$work/windows-$n" >/dev/null ||
            fail "Windows: $options"
        files=$(ls "$work/linux-$n" | wc -l)
        [ "$files" -gt 0 ] || fail "no frames written with $options"
        diff -r -q "$work/linux-$n" "$work/windows-$n" || fail "frames differ with $options"
        echo "$files files the same with $options"
    done <<'LIST'
--frames 1200 --every 100 --raw
--frames 3000 --every 250 --step 0.73 --flip-from 40 --raw
--frames 2400 --every 300 --step 2.5 --hold-frames 7 --raw
LIST
    ;;
wav)
    write_test_tune=$6 tunes_dir=$7
    "$wine_run" "$write_test_tune" "$work/busy.sc68" || fail "no test tune"
    tunes=("$work/busy.sc68")
    for tune in "$tunes_dir"/*.sc68; do [ -f "$tune" ] && tunes+=("$tune"); done
    for tune in "${tunes[@]}"; do
        name=$(basename "$tune" .sc68)
        "$linux" "$tune" "$work/$name-linux.wav" 20 || fail "Linux: $tune"
        "$wine_run" "$windows" "$tune" "$work/$name-windows.wav" 20 || fail "Windows: $tune"
        cmp "$work/$name-linux.wav" "$work/$name-windows.wav" || fail "$name: the WAVs differ"
        echo "$name: $(stat -c %s "$work/$name-linux.wav") bytes the same"
    done
    ;;
*)
    fail "compare what?"
    ;;
esac
echo PASS
