#!/usr/bin/env bash
# Installs what is missing, builds, and starts the intro.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec "${BUILD_DIR:-build}/cracktro"
