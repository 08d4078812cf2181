#!/usr/bin/env bash
# Profile-guided release build of the core (cmake/CoreOptimization.cmake):
# builds orvane-render and the sample scene with the core instrumented
# (ORVANE_PGO=generate), trains the profile on the sample scene with both
# integrators of the path tracer, each copy of the core (the x86-64-v3 copy
# where the processor has it, and the baseline), then builds the same
# targets again optimised by it (ORVANE_PGO=use). The build folder is left
# configured that way; -DORVANE_PGO= turns it off again.
# Usage: scripts/pgo.sh [build-dir] [CMake arguments...]; ORVANE_JOBS
# compiles at a time (default: the processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift $(($# < 1 ? $# : 1))
profile=$build/pgo-profile
jobs=${ORVANE_JOBS:-$(nproc)}
rm -rf "$profile"
"$root/scripts/setup.sh" "$build" Release -DORVANE_PGO=generate -DORVANE_PGO_DIR="$profile" "$@"
cmake --build "$build" -j "$jobs" --target orvane-render orvane_cornell_box_scene

render=$build/examples/orvane-render
scene=$build/examples/scenes/cornell_box.kss
loaders=("")
baseline_loader=/lib64/ld-linux-x86-64.so.2
if [ -d "$build/src/glibc-hwcaps" ] && [ -x "$baseline_loader" ]; then
  loaders+=("$baseline_loader --glibc-hwcaps-mask none")
fi
start=$SECONDS
for loader in "${loaders[@]}"; do
  for integrator in 0 1; do
    # shellcheck disable=SC2086 # the loader and its option are two words
    $loader "$render" "$scene" --integrator $integrator --spp 16 --width 256 --height 256 --depth 16 \
      --aovs albedo,normal,depth --quiet --out "$profile/training"
  done
done
echo "pgo: trained in $((SECONDS - start)) s"

"$root/scripts/setup.sh" "$build" Release -DORVANE_PGO=use -DORVANE_PGO_DIR="$profile" "$@"
cmake --build "$build" -j "$jobs" --target orvane-render orvane_cornell_box_scene
echo "pgo: $build/examples/orvane-render runs the profile-optimised core"
