#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora (fuzz/corpus/) from our own music:
# the two tunes' images, a few small images of every chunk the loader knows,
# and the engine tests' 68000 fixtures. Each seed is in the shape its target
# takes, not the raw image:
#   sc68_loader: an odd first byte in place of the 56-byte identification text
#                (the target puts the text back), then the rest of the image;
#   engine_music: four bytes (D0, and in the first byte the replay rate and
#                the load address, as the target reads them), then the music
#                data.
#   fuzz/make_seeds.sh [BUILD_DIR]   (default build: where the fixtures are)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
loader=fuzz/corpus/sc68_loader
music=fuzz/corpus/engine_music
rm -rf "$loader" "$music"
mkdir -p "$loader" "$music"

le32() { # a 32-bit little-endian number as printf escapes
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
    $(($1 >> 24 & 255))
}
chunk() { # ID PAYLOAD-FILE
  printf "SC$1$(le32 "$(stat -c %s "$2")")"
  cat "$2"
}
number() { # ID VALUE
  local f
  f=$(mktemp)
  printf "$(le32 "$2")" >"$f"
  chunk "$1" "$f"
  rm -f "$f"
}
text() { # ID TEXT (with its zero)
  local f
  f=$(mktemp)
  printf '%s\0' "$2" >"$f"
  chunk "$1" "$f"
  rm -f "$f"
}
empty() { printf "SC$1$(le32 0)"; }
# An image's base chunk from its content, in the loader target's shape.
loader_seed() { # CONTENT-FILE OUT
  {
    printf '\x01SC68'
    printf "$(le32 $(($(stat -c %s "$1") + 8)))"
    cat "$1"
  } >"$2"
}

# The tunes as they are.
for tune in data/tunes/*.sc68; do
  { printf '\x01'; tail -c +57 "$tune"; } >"$loader/tune_$(basename "$tune" .sc68)"
done

# Small images of every chunk: a tiny "DA" (init and play both return).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\x4e\x75\x4e\x71\x4e\x71\x4e\x71\x4e\x75' >"$work/code"
{
  text FN "Seeds"
  number DF 1
  empty MU
  text MN "First"
  text AN "Us"
  text CN "Also us"
  number D0 3
  number AT $((0x8000))
  number TI 2
  number FQ 60
  number TY 4
  chunk DA "$work/code"
  empty MU
  text MN "Second, by frames"
  number FR 100
  number LP $((0xFFFFFFFF))
  empty MU
  text RE "elsewhere"
  chunk DA "$work/code"
  empty EF
  printf 'never read'
} >"$work/tracks"
loader_seed "$work/tracks" "$loader/three_tracks"
{
  empty MU
  number TY 4
  chunk DA "$work/code"
} >"$work/least"
loader_seed "$work/least" "$loader/one_track"
{
  text FN "$(printf 'long %.0s' {1..80})"
  empty MU
  printf 'SCMN'
  printf "$(le32 6)"
  printf 'no end' # a text that ends at its chunk's end
  chunk DA "$work/code"
} >"$work/texts"
loader_seed "$work/texts" "$loader/texts"

# The tunes' music data, at their own load address (0x28EB8: index 2), 50 Hz.
for tune in data/tunes/*.sc68; do
  size=$(od -An -tu4 -j189 -N4 "$tune" | tr -d ' ')
  { printf '\x08\x00\x00\x00'; tail -c +194 "$tune" | head -c "$size"; } \
    >"$music/tune_$(basename "$tune" .sc68)"
done
# The engine tests' fixtures, linked for 0x8000 (index 0), 50 Hz.
for bin in "$build"/tests/engine/m68k_asm/fixture_*.bin; do
  [ -e "$bin" ] || {
    echo "make_seeds.sh: no fixtures in $build (build engine_tests first)" >&2
    exit 1
  }
  { printf '\x00\x00\x00\x00'; cat "$bin"; } >"$music/$(basename "$bin" .bin)"
done
ls -l "$loader" "$music"
