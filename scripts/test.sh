#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the formatting of every C++ file, the normal build tree (with the browser
# tests of the web tree's site among its tests), a second tree built
# with AddressSanitizer and UndefinedBehaviorSanitizer by clang as a release
# (so that the whole program stays clean under a second compiler), a
# ThreadSanitizer tree of the tests where threads meet, and the Windows
# cross build as a release, whose tests run under Wine. The fuzz targets'
# short runs are the clang sanitizer tree's. The trees and their test filters are
# CMakePresets.json's, with warnings as errors. What fails runs once more on
# its own. The results come from CTest's JUnit files; the summary groups the
# skips by their reason, names what failed and what passed only on a second
# try, and ends on one line of counts and time, which names the file with
# every test's result (BUILD_DIR/test-results.txt).
#   BUILD_DIR (build), SANITIZE_BUILD_DIR (build-sanitize), TSAN_BUILD_DIR
#   (build-tsan), WIN_BUILD_DIR (build-win64) and WEB_BUILD_DIR (build-web)
#   name the trees.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${BUILD_DIR:-build}
sanitize_dir=${SANITIZE_BUILD_DIR:-build-sanitize}
tsan_dir=${TSAN_BUILD_DIR:-build-tsan}
win_dir=${WIN_BUILD_DIR:-build-win64}
web_dir=${WEB_BUILD_DIR:-build-web}

jobs=$(nproc)
# How long each step took, for the summary: the suite has a time budget on
# a small machine, and this says where it goes.
phases=()
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  phases+=(--phase "$name=$((SECONDS - start))")
}
format_passed=0 format_failures=()
if scripts/format.sh --check; then
  format_passed=1
else
  format_failures=(--failure "the formatting (scripts/format.sh --check)")
fi

# Configures a tree from its preset in the folder given, and builds it.
#   build_tree PRESET DIR [-DOPTION=VALUE]... [TARGET]...
build_tree() {
  local preset=$1 dir=$2 options=() targets=() a
  shift 2
  for a in "$@"; do
    case $a in
    -D*) options+=("$a") ;;
    *) targets+=(--target "$a") ;;
    esac
  done
  local said
  said=$(cmake --preset "$preset" -B "$dir" "${options[@]}" 2>&1 >/dev/null) || {
    echo "$said" >&2
    return 1
  }
  # A tree made before with another compiler (build-sanitize was GCC's): CMake
  # starts its cache afresh, but without the preset's settings, which a second
  # run gives it.
  if grep -q 'require your cache to be deleted' <<<"$said"; then
    said=$(cmake --preset "$preset" -B "$dir" "${options[@]}" 2>&1 >/dev/null) || {
      echo "$said" >&2
      return 1
    }
  fi
  [ -z "$said" ] || echo "$said" >&2
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

# The web tree first: the normal tree's browser tests load its site. web.sh
# builds it; configured here first, it keeps the preset's settings.
NODE_PATH=/usr/share/nodejs cmake --preset web -B "$web_dir" >/dev/null
WEB_BUILD_DIR=$web_dir WEB_JOBS=$jobs timed "building the web tree" scripts/web.sh build
timed "building normal" build_tree normal "$build_dir" -DCRACKTRO_WEB_SITE_DIR="$(realpath "$web_dir")/site"
timed "building sanitize" build_tree sanitize "$sanitize_dir"
# Only the sound devices' and the music player's tests (the devices' contract
# among them): there the notification thread meets the main thread.
timed "building tsan" build_tree tsan "$tsan_dir" music_tests music_sdl_tests platform_audio_tests \
  wave_contract_double_tests wave_contract_sdl_tests
# The Windows cross build (MinGW-w64); its outputs are checked against those
# of the normal tree, its programs run under Wine in a prefix of its own.
timed "building win64" build_tree win64 "$win_dir" -DCRACKTRO_HOST_BUILD_DIR="$(realpath "$build_dir")"
timed "making the Wine prefix" "$win_dir/wine_run.sh" # the prefix, made once before the tests list themselves

# Runs one tree's tests as its test preset filters them (with the preset's
# environment, where the caller has not set a variable already) into
# DIR/Testing/junit.xml; what failed runs once more, alone, into
# junit-rerun.xml: a test that passes then is counted as passed but named in
# the summary, so that a test which fails now and then on a busy machine is
# seen without holding up the run. (ctest --preset would test the preset's
# own folder only, not one that the variables above name.)
trees=()
run_tests() {
  local preset=$1 dir=$2 junit rerun line arguments=() environment=()
  junit=$(realpath "$dir")/Testing/junit.xml
  rerun=$(realpath "$dir")/Testing/junit-rerun.xml
  rm -f "$junit" "$rerun"
  mapfile -t arguments < <(python3 scripts/test_preset.py arguments "$preset")
  while IFS= read -r line; do
    if [ -z "$(printenv "${line%%=*}" || true)" ]; then environment+=("$line"); fi
  done < <(python3 scripts/test_preset.py environment "$preset")
  # A skip's reason is at the end of its output, which CTest keeps whole
  # only for failures: for the rest, its first and last 4 KB.
  local ctest=(env "${environment[@]}" ctest --test-dir "$dir" "${arguments[@]}"
    --test-output-size-passed 8192 --test-output-truncation middle)
  set +e
  "${ctest[@]}" -j "$jobs" --output-junit "$junit"
  local status=$?
  if [ "$status" -ne 0 ] && [ -f "$junit" ] && grep -q 'status="fail"' "$junit"; then
    echo "test.sh: $(grep -c 'status="fail"' "$junit") failed in $dir; running them once more on their own"
    "${ctest[@]}" --rerun-failed --output-junit "$rerun"
  fi
  set -e
  trees+=("$dir=$junit,$rerun")
}

timed "testing normal" run_tests normal "$build_dir"
timed "testing sanitize" run_tests sanitize "$sanitize_dir"
timed "testing tsan" run_tests tsan "$tsan_dir"
timed "testing win64" run_tests win64 "$win_dir"

echo
python3 scripts/test_summary.py --list "$build_dir/test-results.txt" --seconds "$SECONDS" \
  --passed "$format_passed" "${format_failures[@]}" "${phases[@]}" "${trees[@]}"
