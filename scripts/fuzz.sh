#!/usr/bin/env bash
# Runs every fuzz target (tests/fuzz/) with libFuzzer for a bounded time
# each, built in the Sanitize configuration (build-sanitize), starting from
# the checked-in seeds and the inputs that once broke it
# (tests/fuzz/regressions/<target>/, run first). Usage: scripts/fuzz.sh
# [seconds per target, default 20] [target names...]. Fixed seed, one
# process per target, ORVANE_JOBS (default: the processors) of them at a
# time; the corpus grows in build-sanitize/fuzz/corpus/<target>/ (the seeds
# stay as they are), and an input that breaks a target is written to
# build-sanitize/fuzz/crashes/<target>/: add it to
# tests/fuzz/regressions/<target>/ with the fix, and the ordinary suite runs
# it from then on. Prints the executions run per target; fails when any
# target found a crash.
#
# An allocation above 2 GiB, the memory a target may hold (-rss_limit_mb),
# is refused (max_allocation_size_mb) rather than let a damaged size run the
# machine out of memory; below that it succeeds as on a machine with that
# memory (OpenEXR, for one, allocates an attribute of any 32-bit size a file
# states before it finds the file too short). malloc, calloc and
# realloc then return null, which the C libraries behind our readers report
# as an error. operator new does not throw std::bad_alloc under
# AddressSanitizer: it reports the allocation and aborts, so a reader that
# allocates whatever size a file claims before checking it against the
# file's length is reported as a crash, and is a finding: check the claim
# first. A library outside the project that allocates that way cannot be
# fuzzed here (below).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-sanitize
seconds=${1:-20}
shift || true
jobs=${ORVANE_JOBS:-$(nproc)}
"$root/scripts/setup.sh" "$build" Sanitize
# Left out of the bounded runs unless named (their seeds and regressions
# still run in every build, fuzz.<target>.*):
# - VdbFile: OpenVDB allocates the lengths of compressed blocks as the file
#   states them, with operator new. In an ordinary build an allocation beyond
#   the machine throws std::bad_alloc, which the converter catches and
#   reports; under AddressSanitizer operator new aborts the process instead
#   (above), so libFuzzer stops at the first such file, within seconds, on a
#   fault that is not ours.
unfuzzed=(VdbFile)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # A target whose library this build does not make is left out (tests/fuzz/CMakeLists.txt).
  built=$(ninja -C "$build" -t targets all 2>/dev/null | sed -n 's/^\(fuzz_[A-Za-z0-9]*\): .*/\1/p')
  for src in "$root"/tests/fuzz/*Fuzz.cpp; do
    name=$(basename "$src" .cpp)
    name=${name%Fuzz}
    if grep -qx "fuzz_$name" <<<"$built" && ! printf '%s\n' "${unfuzzed[@]}" | grep -qx "$name"; then
      targets+=("$name")
    fi
  done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
# Over the options every sanitized program has
# (tests/sanitizers/RuntimeOptions.cpp: the suppressions, no guessing at
# dynamic TLS blocks, which once crashed the leak check at exit, and the
# suite's checks), the allocation limit above; and the suite's three
# costlier checks are left to the suite, which runs every seed and
# regression under them (fuzz.<target>.*): a fake stack frame for every
# call, whole-string checks and the initialization-order check cost the
# bounded runs 5 to 30 % of their executions.
export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=2048:detect_stack_use_after_return=0:strict_string_checks=0:check_initialization_order=0"
run() {
  local name=$1 corpus=$build/fuzz/corpus/$1 crashes=$build/fuzz/crashes/$1 log=$build/fuzz/$1.log status=0
  local inputs=("$corpus")
  [ -d "$root/tests/fuzz/regressions/$name" ] && inputs+=("$root/tests/fuzz/regressions/$name")
  inputs+=("$root/tests/fuzz/seeds/$name")
  mkdir -p "$corpus" "$crashes"
  "$build/tests/fuzz/fuzz_$name" -seed=1 -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/" "${inputs[@]}" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -ne 0 ]; then
    echo "fuzz: $name FAILED after ${runs:-?} executions (log $log)"
    grep -m3 -E "ERROR|fuzz check failed|SUMMARY" "$log" || true
    return 1
  fi
  echo "fuzz: $name ${runs:-?} executions in ${seconds}s, no crash"
}
failed=$build/fuzz/failed
mkdir -p "$build/fuzz"
rm -f "$failed"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  { run "$name" || echo "$name" >>"$failed"; } &
done
wait
if [ -s "$failed" ]; then
  echo "fuzz: crashes in $(tr '\n' ' ' <"$failed")"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no crash"
