#!/usr/bin/env bash
# Checks that the includes between the folders of src/ point one way:
#   shell -> render, music -> platform, engine; shell -> timeline   (shared and data below all;
#   cli, the command line, below the shell and over the engine for the images it names)
# and that system headers stay where they belong: SDL in platform/sdl, the
# Windows headers in platform/win32, OpenGL in render and platform.
#   include_graph.sh SRC_DIR        prints every include against the grain
#   include_graph.sh --self-test    shows that a wrong include is caught
set -euo pipefail

# Folders each folder of src/ may include from, besides itself.
allowed_for() {
  case $1 in
  shell) echo "render music platform timeline shared cli" ;;
  timeline) echo "shared" ;;
  render) echo "shared data" ;;
  music) echo "engine platform shared data" ;;
  engine) echo "" ;;
  platform) echo "" ;;
  shared) echo "" ;;
  cli) echo "engine" ;;
  *) echo "?" ;;
  esac
}

check() {
  local src=$1 bad=0 file folder rest line target
  while IFS= read -r file; do
    rest=${file#"$src"/}
    folder=${rest%%/*}
    if [ "$(allowed_for "$folder")" = "?" ]; then
      echo "$rest: src/$folder is not a known folder (add it to tests/layout/include_graph.sh)"
      bad=1
      continue
    fi
    while IFS= read -r line; do
      target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)\/.*/\1/' <<<"$line")
      if [ "$target" = "$line" ]; then
        # No folder named: it must be a file beside this one, not one found
        # through some other target's include path.
        target=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)".*/\1/p' <<<"$line")
        if [ -n "$target" ] && [ ! -e "$(dirname "$file")/$target" ]; then
          echo "$rest: includes $target, which is not beside it: $line"
          bad=1
        fi
        continue
      fi
      [ "$target" = "$folder" ] && continue
      if ! grep -qw -- "$target" <<<"$(allowed_for "$folder")"; then
        echo "$rest: src/$folder may not include from $target: $line"
        bad=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    # The platform's implementations stand side by side: none includes
    # another. The portable core (platform/core) is theirs to include, and
    # includes none of them.
    case $rest in
    platform/*/*)
      local impl=${rest#platform/} shared=core
      impl=${impl%%/*}
      [ "$impl" = core ] && shared=
      while IFS= read -r line; do
        echo "$rest: platform/$impl may not include another implementation: $line"
        bad=1
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/[a-z0-9_]+/' "$file" |
        grep -v "\"platform/$impl/" | grep -v "\"platform/${shared:-$impl}/" || true)
      ;;
    platform/*)
      while IFS= read -r line; do
        echo "$rest: the platform's interface may not include an implementation: $line"
        bad=1
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/[a-z0-9_]+/' "$file" || true)
      ;;
    esac
    # System headers.
    while IFS= read -r line; do
      case $rest in
      platform/sdl/*) ;;
      *) echo "$rest: SDL belongs to platform/sdl: $line" && bad=1 ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<SDL' "$file" || true)
    while IFS= read -r line; do
      case $rest in
      platform/win32/*) ;;
      *) echo "$rest: Windows headers belong to platform/win32: $line" && bad=1 ;;
      esac
    done < <(grep -iE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(windows|winuser|wingdi|mmsystem)\.h>' "$file" || true)
    while IFS= read -r line; do
      case $rest in
      render/* | platform/*) ;;
      *) echo "$rest: OpenGL belongs to render and platform: $line" && bad=1 ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<GL/' "$file" || true)
  done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/src/render" "$tmp/src/shell" "$tmp/src/platform/sdl" "$tmp/src/platform/double"
  printf '#include "render/cube.h"\n#include "shared/intro_state.h"\n#include "cli/cli.h"\n' \
    >"$tmp/src/shell/fine.cpp"
  printf '#include "fine.h"\n' >"$tmp/src/shell/beside.cpp"
  : >"$tmp/src/shell/fine.h"
  printf '#include "render/raster.h"\n#include "data/font.inc"\n#include <GL/gl.h>\n' \
    >"$tmp/src/render/fine.cpp"
  printf '#include "platform/os.h"\n#include "platform/sdl/sdl_internal.h"\n#include <SDL.h>\n' \
    >"$tmp/src/platform/sdl/fine.cpp"
  mkdir -p "$tmp/src/platform/core"
  printf '#include "platform/os.h"\n#include "platform/core/fine.h"\n' \
    >"$tmp/src/platform/sdl/core_user.cpp"
  : >"$tmp/src/platform/core/fine.h"
  check "$tmp/src" >/dev/null || { echo "self-test: a clean tree was refused" && exit 1; }
  for wrong in 'render/a.cpp:#include "music/music.h"' 'render/b.cpp:#include "shell/intro.h"' \
    'render/c.cpp:#include <SDL.h>' 'shell/d.cpp:#include <SDL.h>' \
    'platform/e.h:#include "platform/sdl/sdl_internal.h"' \
    'platform/double/f.cpp:#include "platform/sdl/sdl_internal.h"' \
    'platform/core/n.cpp:#include "platform/sdl/sdl_internal.h"' \
    'engine/g.cpp:#include "platform/os.h"' 'shared/h.h:#include "render/raster.h"' \
    'music/i.cpp:#include "shell/intro.h"' 'tools/j.cpp:#include "render/cube.h"' \
    'music/k.cpp:#include <windows.h>' 'shell/l.cpp:#include "cli.h"' \
    'cli/m.cpp:#include "shell/intro.h"'; do
    file=${wrong%%:*}
    rm -rf "$tmp/bad" && cp -r "$tmp/src" "$tmp/bad"
    mkdir -p "$(dirname "$tmp/bad/$file")"
    echo "${wrong#*:}" >"$tmp/bad/$file"
    if check "$tmp/bad" >/dev/null; then
      echo "self-test: not caught: src/$file with ${wrong#*:}"
      exit 1
    fi
  done
  echo "self-test: every wrong include caught"
  exit 0
fi

check "${1:?usage: include_graph.sh SRC_DIR | --self-test}"
echo "includes between the folders of src/ point one way"
