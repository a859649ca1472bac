#!/usr/bin/env bash
# Runs one group of the browser tests (browser_test.js) against the web
# tree's site in one engine; skips (77) when the site, the browser or the
# tests' npm packages are not there (scripts/web.sh build and
# scripts/setup.sh make them).
#   run_browser_tests.sh GROUP SITE_DIR CRACKTRO_FRAMES SC68_RENDER TUNES_DIR [chromium|firefox]
# Chromium runs headless; Firefox gets a window on an X server of its own
# (Xvfb, by tests/support/xvfb_run.sh), where it has WebGL on llvmpipe,
# which headless Firefox lacks here.
set -u
group=$1 site=$2 engine=${6:-chromium}
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "$engine $group: skipped: $1" && exit 77; }
[ -f "$site/index.html" ] && [ -f "$site/cracktro.wasm" ] || skip "no web site at $site (scripts/web.sh build)"
[ "$group" != contract ] || { [ -f "$site/../contract/wave_contract.wasm" ] &&
  [ -f "$site/../window-contract/window_contract.wasm" ]; } ||
  skip "no contract pages beside $site (scripts/web.sh build)"
[ -d "$here/node_modules/puppeteer-core" ] || skip "no puppeteer-core in tests/web (scripts/setup.sh)"
export CRACKTRO_WEB_CASE=$group CRACKTRO_SITE=$site CRACKTRO_FRAMES=$3 SC68_RENDER=$4 CRACKTRO_TUNES=$5
export CRACKTRO_BROWSER=$engine
# TAP: one line a test, and a failure's error and stack under it, in the log.
run=(node --test --test-reporter=tap "$here/browser_test.js")
case $engine in
chromium)
  [ -x "${CHROMIUM:-/usr/bin/chromium}" ] || skip "no chromium (scripts/setup.sh)"
  exec "${run[@]}"
  ;;
firefox)
  [ -x "${FIREFOX:-/usr/bin/firefox-esr}" ] || skip "no firefox-esr (scripts/setup.sh)"
  command -v Xvfb >/dev/null || skip "no Xvfb (scripts/setup.sh)"
  # An X server of the run's own (the groups run side by side), its screen
  # the size the full-screen case expects of it; Firefox's profile and
  # caches go with the run.
  HOME=$(mktemp -d)
  export HOME MOZ_CRASHREPORTER_DISABLE=1
  # One thread of Mesa's software GL, which draws the browser's window and
  # the page's WebGL here: a thread for each core cost a third more of the
  # machine's time for the same frames (a group's whole run), and the groups
  # run side by side.
  export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
  trap 'rm -rf "$HOME"' EXIT
  bash "$here/../support/xvfb_run.sh" -s "-screen 0 1024x800x24" "${run[@]}"
  ;;
*)
  echo "unknown browser $engine" >&2
  exit 2
  ;;
esac
