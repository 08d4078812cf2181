#!/usr/bin/env bash
# Builds the Sanitize configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, clang) in build-sanitize and runs the whole
# suite in it; any finding fails its test. Suppressions, only for libraries
# outside the project and each with its reason: tests/sanitizers/.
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
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200 "$@"
