#!/usr/bin/env bash
# Builds the Sanitize configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, clang) in build-sanitize and runs the whole
# suite in it; any finding fails its test. Suppressions, only for libraries
# outside the project and each with its reason, and the runtimes' options:
# tests/sanitizers/.
# Render-heavy tests trace a fraction of their paths here
# (ORVANE_TEST_PATH_DIVISOR, default 8; tests/Support/PathBudget.h).
# With ORVANE_WARNINGS_AS_ERRORS=1 in the environment (as .ci/run sets it)
# a compiler warning in the project's sources fails the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/switch.sh"
build=$root/build-sanitize
jobs=${ORVANE_JOBS:-$(nproc)}
"$root/scripts/setup.sh" "$build" Sanitize -DORVANE_WARNINGS_AS_ERRORS="$(switch "${ORVANE_WARNINGS_AS_ERRORS:-}")"
cmake --build "$build" -j "$jobs"
export ORVANE_TEST_PATH_DIVISOR=${ORVANE_TEST_PATH_DIVISOR:-8}
# The sanitizer runtimes' options are compiled into every sanitized program
# (tests/sanitizers/RuntimeOptions.cpp), so that ctest run by hand in
# build-sanitize, or a test program started by hand, checks as this run
# does. Among them, intercept_tls_get_addr=0: the runtime's own record of
# the dynamic TLS blocks of modules loaded at run time (pixkit's
# OpenImageIO module) guesses at each block's bounds from its address, and
# a block that lands 16 bytes past a 4 KiB boundary made LeakSanitizer's
# tracer scan a range that is no memory and crash at exit ("Tracer caught
# signal 11"), on some machines and not others. Of the ways out this one
# keeps every check: LeakSanitizer still finds the blocks (allocations of
# the dynamic loader's) and scans them for pointers without that record,
# every program stays sanitized, and no leak is suppressed. docs/testing.md says more; the
# LeakSanitizer.* tests prove that a leak is still reported.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200 "$@"
