#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# The last line sums up the whole run: passed, failed (by name), skipped (by
# name, with the reason the test gave) and how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DCRACKTRO_TESTS=ON
build_dir=${BUILD_DIR:-build}

# The fuzz targets need clang's libFuzzer: a second build of the engine alone.
fuzz_dir=${FUZZ_BUILD_DIR:-build-fuzz}
if [ -d fuzz ] && ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -DCRACKTRO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$fuzz_dir" -j "$(nproc)"
fi

passed=0 failed=0 skipped=0
failures=() skips=()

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

# Runs one tree's tests and adds them to the totals.
run_tests() {
  local dir=$1 out total failed_here skipped_here
  out=$(mktemp)
  set +e
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" | tee "$out"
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
  while read -r name; do
    failures+=("$name")
  done < <(sed -n '/^The following tests FAILED:/,/^$/s/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$out")
  passed=$((passed + total - failed_here - skipped_here))
  failed=$((failed + failed_here))
  skipped=$((skipped + skipped_here))
  rm -f "$out"
}

run_tests "$build_dir"
if [ -d "$fuzz_dir" ]; then run_tests "$fuzz_dir"; fi

join() { local IFS=';'; echo "$*" | sed 's/;/; /g'; }
summary="test.sh: $passed passed, $failed failed"
[ "$failed" -gt 0 ] && summary="$summary ($(join "${failures[@]}"))"
summary="$summary, $skipped skipped"
[ "$skipped" -gt 0 ] && summary="$summary ($(join "${skips[@]}"))"
echo
echo "$summary, in $((SECONDS / 60)) min $((SECONDS % 60)) s"
[ "$failed" -eq 0 ]
