#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing when all of them
# are there.
#   scripts/setup.sh        everything: the build, the program, the tests
#   scripts/setup.sh run    only what building and running the program needs
#   scripts/setup.sh web    only what the web build needs (Debian's emscripten)
set -euo pipefail

profile=${1:-all}
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  # Mesa's GL driver readied through EGL while the launcher shows.
  libegl-dev libegl-mesa0
  binutils-m68k-linux-gnu
  xfonts-base
  # cracktro-frames' and make_art's PNGs are compressed by zlib.
  zlib1g-dev
)
test_packages=(
  libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14
  xvfb xauth xdotool x11-utils imagemagick sox
  # The start-up test shows the stacks of a program that stalls.
  gdb
  # scripts/test.sh reads CMakePresets.json and CTest's JUnit files.
  python3
  desktop-file-utils groff-base lintian
  # The screensaver's settings file is checked as XML.
  libxml2-utils
  # cracktro-video's tests: it hands frames and samples to ffmpeg, and the
  # tests read the videos back with ffmpeg and ffprobe.
  ffmpeg
  # The Windows cross build and Wine to run it; Wine loads the X libraries
  # for windows, cursors and display modes only when they are there.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev googletest
  libz-mingw-w64-dev
  wine wine64 fonts-wine libxrandr2 libxrender1 libxi6 libxcursor1 libxinerama1 libxcomposite1
  libxfixes3 libxxf86vm1
  # A real sound server for the sound tests: PulseAudio.
  pulseaudio pulseaudio-utils
  # A real Wayland compositor: sway headless, its screenshots, keys and tree.
  sway grim wtype jq
  # Wine's sound driver plays into a file through ALSA's file and null
  # plugins; script gives a Windows program a console to print to.
  libasound2 bsdutils
)
# The web build: Debian's emscripten (with its node modules); its browser
# tests drive Debian's chromium and Debian's firefox-esr (on Xvfb, for its
# WebGL) with puppeteer-core from npm (tests/web, no browser download),
# under Node, which npm comes with.
web_packages=(emscripten)
web_test_packages=(chromium firefox-esr)
case $profile in
run) packages=("${run_packages[@]}") ;;
web) packages=("${web_packages[@]}") ;;
all) packages=("${run_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}") ;;
*)
  echo "usage: scripts/setup.sh [run|web|all]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node with npm, for the browser tests: Debian's, unless a Node that has
# npm is installed already.
if [ "$profile" = all ] && ! command -v npm >/dev/null; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "setup.sh: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, as pinned in tests/web/package-lock.json;
# the browser is Debian's chromium, so puppeteer downloads none.
if [ "$profile" = all ]; then
  web_tests=$(dirname "$0")/../tests/web
  installed=$web_tests/node_modules/.package-lock.json
  if [ ! -d "$web_tests/node_modules/puppeteer-core" ] || [ "$web_tests/package-lock.json" -nt "$installed" ]; then
    echo "setup.sh: installing the browser tests' npm packages (tests/web)"
    (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
