#!/usr/bin/env bash
# Runs every fuzz target (tests/fuzz/) with libFuzzer for a bounded time
# each, built in the Sanitize configuration (build-sanitize), starting from
# the checked-in seeds. Usage: scripts/fuzz.sh [seconds per target, default
# 20] [target names...]. Fixed seed, one process per target; the corpus
# grows in build-sanitize/fuzz/corpus/<target>/ (the seeds stay as they are),
# and an input that breaks a target is written to
# build-sanitize/fuzz/crashes/<target>/: add it to
# tests/fuzz/regressions/<target>/ with the fix, and the ordinary suite runs
# it from then on. Prints the executions run per target; fails when any
# target found a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-sanitize
seconds=${1:-20}
shift || true
jobs=${ORVANE_JOBS:-$(nproc)}
"$root/scripts/setup.sh" "$build" Sanitize
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/tests/fuzz/*Fuzz.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name%Fuzz}")
  done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
failed=()
for name in "${targets[@]}"; do
  corpus=$build/fuzz/corpus/$name
  crashes=$build/fuzz/crashes/$name
  log=$build/fuzz/$name.log
  mkdir -p "$corpus" "$crashes"
  status=0
  "$build/tests/fuzz/fuzz_$name" -seed=1 -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$crashes/" \
    "$corpus" "$root/tests/fuzz/seeds/$name" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    failed+=("$name")
    echo "fuzz: $name FAILED after ${runs:-?} executions (log $log)"
    grep -m3 -E "ERROR|fuzz check failed|SUMMARY" "$log" || true
  else
    echo "fuzz: $name ${runs:-?} executions in ${seconds}s, no crash"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]}"
  exit 1
fi
