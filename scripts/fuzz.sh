#!/usr/bin/env bash
# Runs every fuzz target for SECONDS, two at a time and nice'd, each from its
# seeds (fuzz/corpus/, our own images: fuzz/make_seeds.sh) and what it grew on
# earlier runs (FUZZ_BUILD_DIR/corpus/), then sums each up: runs, coverage,
# corpus, and what it found. Crashes, leaks, time-outs and memory blow-ups are
# kept as FUZZ_BUILD_DIR/findings/TARGET-*; the status is 1 when there are any.
#   scripts/fuzz.sh SECONDS
# FUZZ_BUILD_DIR (default build-fuzz) names the clang tree; JOBS (default 4)
# the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS" >&2
  exit 2
fi
seconds=$1
dir=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCRACKTRO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$dir" -j "${JOBS:-4}" >/dev/null

# target, seed folder, longest input (the main tune is 29 KB)
targets=(
  "fuzz_sc68_loader sc68_loader 65536"
  "fuzz_engine_music engine_music 32768"
)
mkdir -p "$dir/findings" "$dir/logs"
run() {
  local target=$1 seeds=$2 longest=$3
  mkdir -p "$dir/corpus/$seeds"
  # New inputs go into the first folder; the seeds are only read.
  nice -n 10 "$dir/fuzz/engine/$target" -max_total_time="$seconds" -max_len="$longest" \
    -timeout=25 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" \
    "$dir/corpus/$seeds" "fuzz/corpus/$seeds" >"$dir/logs/$target.log" 2>&1 || true
}
running=0
for t in "${targets[@]}"; do
  # shellcheck disable=SC2086
  run $t &
  running=$((running + 1))
  if [ $running -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
for t in "${targets[@]}"; do
  read -r target seeds _ <<<"$t"
  log=$dir/logs/$target.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
  findings=$(find "$dir/findings" -name "$target-*" | wc -l)
  found=$((found + findings))
  echo "$target: ${runs:-?} runs in ${seconds} s, coverage ${cov:-?} edges (${ft:-?} features)," \
    "corpus ${corp:-?}, findings $findings (log: $log)"
done
[ $found -eq 0 ]
