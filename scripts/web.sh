#!/usr/bin/env bash
# The intro in a browser: the web tree (build-web, Debian's emscripten) and
# its static site, build-web/site/ (index.html, cracktro.js, cracktro.wasm),
# which any static web host can serve as it is: no special headers.
#   scripts/web.sh build        installs what is missing, builds the site
#   scripts/web.sh [serve]      builds it and serves it on 127.0.0.1, printing
#                               the address (PORT, default 8000)
# WEB_BUILD_DIR (default build-web) names the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${WEB_BUILD_DIR:-build-web}
action=${1:-serve}
case $action in
build | serve) ;;
*)
  echo "usage: scripts/web.sh [build|serve]" >&2
  exit 2
  ;;
esac

scripts/setup.sh web
# emcc's optimiser needs acorn from Debian's node modules.
export NODE_PATH=/usr/share/nodejs
# Configured every time (it is quick when nothing changed): a target added
# since the tree was made is unknown to its makefiles until CMake runs again,
# and make would stop at it before CMake's own check could run.
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  cmake -S . -B "$build_dir" >/dev/null
fi
# The site, and the contract pages its browser tests load (the sound
# device's, the window services').
cmake --build "$build_dir" -j "${WEB_JOBS:-4}" --target cracktro wave_contract window_contract
site=$build_dir/site
echo "web.sh: the site is $site/ ($(du -k "$site/cracktro.wasm" | cut -f1) KB of WebAssembly)"
[ "$action" = build ] && exit 0

port=${PORT:-8000}
echo "web.sh: serving the intro at http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
