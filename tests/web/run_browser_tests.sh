#!/usr/bin/env bash
# Runs one group of the browser tests (browser_test.js) against the web
# tree's site; skips (77) when the site, chromium or the tests' npm packages
# are not there (scripts/web.sh build and scripts/setup.sh make them).
#   run_browser_tests.sh GROUP SITE_DIR CRACKTRO_FRAMES SC68_RENDER TUNES_DIR
set -u
group=$1 site=$2
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "$group: skipped: $1" && exit 77; }
[ -f "$site/index.html" ] && [ -f "$site/cracktro.wasm" ] || skip "no web site at $site (scripts/web.sh build)"
[ "$group" != contract ] || { [ -f "$site/../contract/wave_contract.wasm" ] &&
  [ -f "$site/../window-contract/window_contract.wasm" ]; } ||
  skip "no contract pages beside $site (scripts/web.sh build)"
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || skip "no chromium (scripts/setup.sh)"
[ -d "$here/node_modules/puppeteer-core" ] || skip "no puppeteer-core in tests/web (scripts/setup.sh)"
export CRACKTRO_WEB_CASE=$group CRACKTRO_SITE=$site CRACKTRO_FRAMES=$3 SC68_RENDER=$4 CRACKTRO_TUNES=$5
# TAP: one line a test, and a failure's error and stack under it, in the log.
exec node --test --test-reporter=tap "$here/browser_test.js"
