#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the formatting of every C++ file, the normal build tree (with the browser
# tests of the web tree's site among its tests), a second tree built
# with AddressSanitizer and UndefinedBehaviorSanitizer, a ThreadSanitizer tree
# of the tests where threads meet, the fuzz targets' clang tree, and the
# Windows cross build, whose tests run under Wine. What fails runs once more
# on its own. The last line sums up the whole run: passed (naming those that
# passed only on their second try), failed (by name), skipped (by name, with
# the reason the test gave) and how long it took.
#   BUILD_DIR (build), SANITIZE_BUILD_DIR (build-sanitize), TSAN_BUILD_DIR
#   (build-tsan), FUZZ_BUILD_DIR (build-fuzz), WIN_BUILD_DIR (build-win64)
#   and WEB_BUILD_DIR (build-web) name the trees.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${BUILD_DIR:-build}
sanitize_dir=${SANITIZE_BUILD_DIR:-build-sanitize}
tsan_dir=${TSAN_BUILD_DIR:-build-tsan}
fuzz_dir=${FUZZ_BUILD_DIR:-build-fuzz}
win_dir=${WIN_BUILD_DIR:-build-win64}
web_dir=${WEB_BUILD_DIR:-build-web}

passed=0 failed=0 skipped=0
failures=() skips=() second_tries=()

if scripts/format.sh --check; then
  passed=$((passed + 1))
else
  failures+=("the formatting (scripts/format.sh --check)")
  failed=$((failed + 1))
fi

# The web tree first: the normal tree's browser tests load its site.
WEB_BUILD_DIR=$web_dir WEB_JOBS=$(nproc) scripts/web.sh build
scripts/build.sh -DCRACKTRO_TESTS=ON -DCRACKTRO_WEB_SITE_DIR="$(realpath "$web_dir")/site"
BUILD_DIR=$sanitize_dir scripts/build.sh -DCRACKTRO_TESTS=ON -DCRACKTRO_SANITIZE=ON
# Only the sound devices' and the music player's tests (the devices' contract
# among them): there the notification thread meets the main thread.
BUILD_DIR=$tsan_dir scripts/build.sh -DCRACKTRO_TESTS=ON -DCRACKTRO_TSAN=ON \
  music_tests music_sdl_tests platform_audio_tests wave_contract_double_tests \
  wave_contract_sdl_tests

# The fuzz targets need clang's libFuzzer: a build of the engine alone.
CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -DCRACKTRO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz_dir" -j "$(nproc)"

# The Windows cross build (MinGW-w64); its outputs are checked against those
# of the normal tree, its programs run under Wine in a prefix of its own.
cmake -S . -B "$win_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRACKTRO_HOST_BUILD_DIR="$(realpath "$build_dir")" >/dev/null
cmake --build "$win_dir" -j "$(nproc)"
"$win_dir/wine_run.sh" # the prefix, made once before the tests list themselves

# Why a skipped test skipped: the line after a GoogleTest "Skipped" mark, or
# else the last line it printed ("...: skipped: " taken off).
skip_reason() {
  local log=$1 name=$2
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, ": ") + 2) == name { mine = 1; next }
    mine && /^Output:$/ { getline; out = 1; next }
    mine && out && /^<end of output>$/ { exit }
    mine && out {
      if (after_mark && reason == "") reason = $0
      if ($0 ~ /: Skipped$/) after_mark = 1
      if ($0 != "") last = $0
    }
    END { r = reason != "" ? reason : last; sub(/.*skipped: /, "", r); print r }
  ' "$log"
}

# Runs one tree's tests (with any further ctest arguments) and adds them to
# the totals.
run_tests() {
  local dir=$1 out total failed_here skipped_here
  shift
  out=$(mktemp)
  set +e
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@" | tee "$out"
  set -e
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$out" | tail -1)
  failed_here=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$out" | tail -1)
  if [ -z "$total" ]; then
    failures+=("the tests of $dir (ctest did not finish)")
    failed=$((failed + 1))
    rm -f "$out"
    return
  fi
  skipped_here=0
  while read -r name; do
    skips+=("$name: $(skip_reason "$dir/Testing/Temporary/LastTest.log" "$name")")
    skipped_here=$((skipped_here + 1))
  done < <(sed -n '/^The following tests did not run:/,/^$/s/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$out")
  local first=() still=() name
  while read -r name; do
    first+=("$name")
  done < <(failed_names "$out")
  # What failed runs once more, alone: a test that passes then is counted as
  # passed but named in the summary, so that a test which fails now and then
  # on a busy machine is seen without holding up the whole run.
  if [ "${#first[@]}" -gt 0 ]; then
    echo "test.sh: ${#first[@]} failed in $dir; running them once more on their own"
    set +e
    ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@" | tee "$out"
    set -e
    if grep -q ' tests failed out of ' "$out"; then
      while read -r name; do
        still+=("$name")
      done < <(failed_names "$out")
    else
      still=("${first[@]}")
    fi
    for name in "${first[@]}"; do
      if printf '%s\n' "${still[@]}" | grep -qxF -- "$name"; then
        failures+=("$name")
      else
        second_tries+=("$name")
      fi
    done
    failed_here=${#still[@]}
  fi
  passed=$((passed + total - failed_here - skipped_here))
  failed=$((failed + failed_here))
  skipped=$((skipped + skipped_here))
  rm -f "$out"
}

# The names under ctest's "The following tests FAILED:".
failed_names() {
  sed -n '/^The following tests FAILED:/,/^$/s/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$1"
}

run_tests "$build_dir"

# Under the sanitizers every finding ends the test that made it. Left out:
# the run of scripts/run.sh from a clean copy, which builds a tree of its own
# without sanitizers and so tests nothing more here than in the normal tree.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  run_tests "$sanitize_dir" -E '^e2e\.run_script_'

# The seam test keeps to the disk driver's pace, which ThreadSanitizer's slower
# engine cannot promise on a busy machine; the other trees run it.
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} \
  run_tests "$tsan_dir" -R '^(music|audio|wave_contract)\.' -E 'without_a_seam'

run_tests "$fuzz_dir"

run_tests "$win_dir"

# The items joined by "; ", each as it stands (a reason may hold a ";" itself).
join() {
  local out="" item
  for item in "$@"; do out+="${out:+; }$item"; done
  echo "$out"
}
summary="test.sh: $passed passed"
[ "${#second_tries[@]}" -gt 0 ] &&
  summary="$summary (${#second_tries[@]} on a second try: $(join "${second_tries[@]}"))"
summary="$summary, $failed failed"
[ "$failed" -gt 0 ] && summary="$summary ($(join "${failures[@]}"))"
summary="$summary, $skipped skipped"
[ "$skipped" -gt 0 ] && summary="$summary ($(join "${skips[@]}"))"
echo
echo "$summary, in $((SECONDS / 60)) min $((SECONDS % 60)) s"
[ "$failed" -eq 0 ]
