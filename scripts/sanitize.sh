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
# does; among them intercept_tls_get_addr=0, which keeps LeakSanitizer's
# tracer from crashing at exit on some machines (the file says why, and why
# that mending keeps every check; docs/testing.md more).
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200 "$@"
