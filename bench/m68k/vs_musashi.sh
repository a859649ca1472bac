#!/usr/bin/env bash
# Our 68000 against Musashi on the fixed replay-like program (workload.s):
# both cores built at -O2, the same program, RAM and slices, one core pinned,
# interleaved runs; the two must end in the same state (registers, RAM, cycle
# count), and the median times give the ratio.
#   MUSASHI_DIR=/path/to/musashi bench/m68k/vs_musashi.sh [RUNS] [CORE]
# MUSASHI_DIR is a checkout of that core's sources, used only to measure
# against; without it the script says so and skips. BUILD_DIR names our
# build tree (default build), where m68k_workload is built.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
core=${2:-0}
if [[ -z ${MUSASHI_DIR:-} || ! -f ${MUSASHI_DIR}/m68kmake.c ]]; then
  echo "vs_musashi: MUSASHI_DIR does not name a Musashi checkout; skipped"
  exit 0
fi
ours=${BUILD_DIR:-build}/bench/m68k/m68k_workload
[[ -x $ours ]] || { echo "vs_musashi: $ours is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc=${CC:-cc}
"$cc" -O2 -o "$work/m68kmake" "$MUSASHI_DIR/m68kmake.c"
"$work/m68kmake" "$work" "$MUSASHI_DIR/m68k_in.c" >/dev/null
sources=("$MUSASHI_DIR/m68kcpu.c" "$work/m68kops.c" "$MUSASHI_DIR/m68kdasm.c")
[[ -f $MUSASHI_DIR/softfloat/softfloat.c ]] && sources+=("$MUSASHI_DIR/softfloat/softfloat.c")
"$cc" -O2 -w -I "$work" -I "$MUSASHI_DIR" -o "$work/musashi_workload" \
  bench/m68k/musashi_workload.c "${sources[@]}" -lm
"$ours" --image "$work/workload.bin"

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$core")
ours_times=() theirs_times=()
for ((i = 0; i < runs; ++i)); do
  a=$("${pin[@]}" "$ours")
  b=$("${pin[@]}" "$work/musashi_workload" "$work/workload.bin")
  if [[ $(head -1 <<<"$a") != $(head -1 <<<"$b") ]]; then
    printf 'vs_musashi: the cores end differently\n  ours:    %s\n  Musashi: %s\n' \
      "$(head -1 <<<"$a")" "$(head -1 <<<"$b")" >&2
    exit 1
  fi
  ours_times+=("$(sed -n 's/^seconds //p' <<<"$a")")
  theirs_times+=("$(sed -n 's/^seconds //p' <<<"$b")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
m_ours=$(median "${ours_times[@]}")
m_theirs=$(median "${theirs_times[@]}")
echo "same end state: $(head -1 <<<"$a")"
echo "median of $runs interleaved runs on core $core: ours ${m_ours} s, Musashi ${m_theirs} s"
awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN {printf "ours / Musashi: %.3fx (goal 0.5x)\n", a / b}'
