#!/usr/bin/env bash
# Configures the build tree and builds the given targets, or everything.
#   scripts/build.sh [-DOPTION=VALUE]... [TARGET]...
# BUILD_DIR (default build) names the tree; -D options go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
options=() targets=()
for a in "$@"; do
  case $a in
  -D*) options+=("$a") ;;
  *) targets+=(--target "$a") ;;
  esac
done
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
