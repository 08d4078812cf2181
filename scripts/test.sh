#!/usr/bin/env bash
# Installs what is missing, builds everything in the checked configuration
# (optimized, assertions on) and runs every test.
# Without OpenUSD the Hydra parts are left out with a notice; with
# ORVANE_REQUIRE_USD=1 in the environment (as .ci/run sets it) their absence
# fails the configure step instead, saying why. With
# ORVANE_WARNINGS_AS_ERRORS=1 (also set by .ci/run) a compiler warning in the
# project's sources fails the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/switch.sh"
build=$root/build-checked
"$root/scripts/setup.sh" "$build" Checked -DORVANE_REQUIRE_USD="$(switch "${ORVANE_REQUIRE_USD:-}")" \
  -DORVANE_WARNINGS_AS_ERRORS="$(switch "${ORVANE_WARNINGS_AS_ERRORS:-}")"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
