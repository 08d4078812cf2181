#!/usr/bin/env bash
# Installs what is missing, builds what the main job needs in the release
# configuration (the core library in both processor variants, the host
# orvane-render and the sample scene, generated during the build from
# examples/scenes/cornell_box.json) and runs the main job: renders the
# Cornell box on the CPU with orvane-render, to build/cornell_box.exr (every
# AOV) and build/cornell_box.png (the beauty), and prints the beauty's mean
# pixel value.
#
# Nothing else is built: the tests are scripts/test.sh's, and any other
# target builds on request in the same folder, for instance the kernel
# layer's benchmark: cmake --build build --target compute_bench
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
"$root/scripts/setup.sh" "$build" Release
cmake --build "$build" -j "$(nproc)" --target orvane-render orvane_cornell_box_scene
"$build/examples/orvane-render" "$build/examples/scenes/cornell_box.kss" \
  --integrator 0 --spp "${ORVANE_MAIN_SPP:-128}" --width 512 --height 512 --depth 16 \
  --out "$build/cornell_box"
