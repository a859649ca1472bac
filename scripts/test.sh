#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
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

status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=1
if [ -d "$fuzz_dir" ]; then
  ctest --test-dir "$fuzz_dir" --output-on-failure -j "$(nproc)" || status=1
fi
exit $status
