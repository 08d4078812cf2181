#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# main job: for now the kernel layer's benchmark (ray rate against Embree
# called directly, and dispatch cost).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
"$root/scripts/setup.sh" "$build" Release
cmake --build "$build" -j "$(nproc)"
"$build/bench/compute_bench"
