#!/usr/bin/env bash
# Installs what is missing, builds everything in the checked configuration
# (optimized, assertions on) and runs every test.
# Without OpenUSD the Hydra parts are left out with a notice; with
# ORVANE_REQUIRE_USD=1 in the environment (as .ci/run sets it) their absence
# fails the configure step instead, saying why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-checked
require_usd=OFF
case "${ORVANE_REQUIRE_USD:-}" in
  "" | 0 | OFF | off | false) ;;
  *) require_usd=ON ;;
esac
"$root/scripts/setup.sh" "$build" Checked -DORVANE_REQUIRE_USD=$require_usd
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
