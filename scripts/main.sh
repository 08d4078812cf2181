#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the
# main job: renders the Cornell box sample scene (generated during the build
# from examples/scenes/cornell_box.json) on the CPU with orvane-render, to
# build/cornell_box.exr (every AOV) and build/cornell_box.png (the beauty),
# and prints the beauty's mean pixel value.
#
# The kernel layer's benchmark is built too and stays runnable on its own:
#   build/bench/compute_bench
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
"$root/scripts/setup.sh" "$build" Release
cmake --build "$build" -j "$(nproc)"
"$build/examples/orvane-render" "$build/examples/scenes/cornell_box.kss" \
  --integrator 0 --spp "${ORVANE_MAIN_SPP:-128}" --width 512 --height 512 --depth 16 \
  --out "$build/cornell_box"
