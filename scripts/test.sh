#!/usr/bin/env bash
# Installs what is missing, builds everything in the checked configuration
# (optimized, assertions on) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-checked
"$root/scripts/setup.sh" "$build" Checked
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
