#!/usr/bin/env bash
# Runs the fuzz targets that libFuzzer cannot run (tests/fuzz/CMakeLists.txt:
# ORVANE_FUZZ_MUTATED; today UsdStage, whose USD is built with g++) under
# their own mutation driver (tests/fuzz/FuzzMutate.cpp) in the checked build
# (build-checked), for a bounded time each, from the checked-in seeds and
# regressions. Usage: scripts/fuzz-mutate.sh [seconds per target, default
# 60] [target names...]. ORVANE_JOBS processes per target (default 2), each
# with its own seed; the corpus grows in build-checked/fuzz/corpus/<target>/
# (shared by the processes), and an input that crashes a target, fails one
# of its checks or hangs it is kept in build-checked/fuzz/crashes/<target>/:
# add it to tests/fuzz/regressions/<target>/ with the fix. A driver that
# dies is started again, with the next seed, until the time is up. Prints
# the runs per target; fails when any target broke.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-checked
seconds=${1:-60}
shift || true
jobs=${ORVANE_JOBS:-2}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(UsdStage)
"$root/scripts/setup.sh" "$build" Checked >/dev/null
cmake --build "$build" -j 4 --target $(printf 'fuzz_%s_mutate ' "${targets[@]}")
run() { # target job
  local name=$1 job=$2 corpus=$build/fuzz/corpus/$1 crashes=$build/fuzz/crashes/$1/job$2
  local log=$build/fuzz/$1.$2.log seed=$((job * 1000)) end=$((SECONDS + seconds)) broke=0 runs=0
  mkdir -p "$corpus" "$crashes"
  : >"$log"
  while [ $SECONDS -lt $end ]; do
    local left=$((end - SECONDS))
    if "$build/tests/fuzz/fuzz_${name}_mutate" "$left" "$seed" "$corpus" "$crashes" \
        "$root/tests/fuzz/seeds/$name" "$root/tests/fuzz/regressions/$name" >>"$log" 2>&1; then
      :
    else
      broke=$((broke + 1))
      [ -f "$crashes/current" ] && mv "$crashes/current" "$crashes/input-$seed"
      echo "fuzz: $name job $job broke on seed $seed (input $crashes/input-$seed)" >>"$log"
    fi
    seed=$((seed + 1))
  done
  runs=$(sed -n 's/^runs \([0-9]*\),.*/\1/p' "$log" | paste -sd+ | bc 2>/dev/null || echo "?")
  if [ $broke -ne 0 ]; then
    echo "fuzz: $name job $job: $broke breaks, kept in $crashes (log $log)"
    return 1
  fi
  echo "fuzz: $name job $job: ${runs:-?} runs (of drivers that finished) in ${seconds}s, nothing broke"
}
failed=0
for name in "${targets[@]}"; do
  for job in $(seq 1 "$jobs"); do
    run "$name" "$job" &
  done
done
for pid in $(jobs -p); do wait "$pid" || failed=1; done
exit $failed
