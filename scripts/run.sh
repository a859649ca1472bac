#!/usr/bin/env bash
# Installs what building and running the intro needs (only what is missing),
# builds the program alone and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
echo "run.sh: checking the packages the intro needs (scripts/setup.sh run)"
scripts/setup.sh run
echo "run.sh: building the intro in $build_dir/"
scripts/build.sh cracktro
echo "run.sh: starting $build_dir/bin/cracktro"
exec "$build_dir/bin/cracktro" "$@"
