#!/usr/bin/env bash
# The layer check on small planted trees: a clean tree passes, an include of
# a higher layer and a task-library include outside the kernel layer are
# refused with file, line and layers named, and includes resolve next to the
# including file first, as the compiler resolves them.
# Usage: check-layers-test.sh <path of scripts/check-layers.sh>
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# plant <tree> <file> <line>...: writes the lines into tree/file
plant() {
  local tree=$1 file=$2; shift 2
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$@" > "$tree/$file"
}

clean_tree() {
  local t=$1
  plant "$t" compute/include/orvane/compute/Math.h '#pragma once'
  plant "$t" compute/src/Kernel.cpp '#include <orvane/compute/Math.h>' '#include <tbb/parallel_for.h>'
  plant "$t" platform/pixkit/include/pixkit/Image.h '#include <orvane/compute/Math.h>'
  plant "$t" src/Internal/Logger.h '#pragma once'
  plant "$t" src/Scene/Internal/LambertNode.h '#include "Internal/Logger.h"'
  # "Internal/LambertNode.h" is found next to the file, in the scene layer.
  plant "$t" src/Scene/Scene.cpp '#include "Internal/LambertNode.h"' '#include "Internal/Logger.h"' '#include <pixkit/Image.h>'
  plant "$t" src/Integrator/Integrator.h '#include "Scene/Scene.h"'
  plant "$t" src/RenderCore/RenderCore.h '#include "Integrator/Integrator.h"' '#include "Internal/Logger.h"'
  plant "$t" examples/host/main.cpp '#include "RenderCore/RenderCore.h"'
  plant "$t" tests/RenderCore/RenderCoreTest.cpp '#include "RenderCore/RenderCore.h"'
}

# expect <tree> <status> <line of the report or empty>
expect() {
  local tree=$1 status=$2 want=$3 out rc
  out=$(bash "$check" "$tree" 2>&1); rc=$?
  [ "$rc" -eq "$status" ] || fail "$tree: exit $rc, expected $status; output: $out"
  if [ -n "$want" ]; then
    grep -qxF -- "$want" <<<"$out" || fail "$tree: expected the line '$want' in: $out"
  fi
}

clean_tree "$work/clean"
expect "$work/clean" 0 ""

clean_tree "$work/upward"
plant "$work/upward" src/Scene/Camera.cpp '#include "Scene/Scene.h"' '' '  #  include "RenderCore/RenderCore.h"'
expect "$work/upward" 1 'src/Scene/Camera.cpp:3: the scene layer includes "RenderCore/RenderCore.h" of the render-core layer above it'

clean_tree "$work/relative"
plant "$work/relative" src/Internal/Utility/Warp.h '#include "../../Integrator/Integrator.h"'
expect "$work/relative" 1 'src/Internal/Utility/Warp.h:1: the foundation layer includes "../../Integrator/Integrator.h" of the integrator layer above it'

clean_tree "$work/kernel"
plant "$work/kernel" compute/src/Log.cpp '#include <pixkit/Image.h>'
expect "$work/kernel" 1 'compute/src/Log.cpp:1: the kernel layer includes <pixkit/Image.h> of the platform layer above it'

clean_tree "$work/tbb"
plant "$work/tbb" src/Scene/Textures.cpp '#include <oneapi/tbb/task_arena.h>'
plant "$work/tbb" tests/Scene/SceneTest.cpp '#include <embree3/rtcore.h>'
expect "$work/tbb" 1 'src/Scene/Textures.cpp:1: includes <oneapi/tbb/task_arena.h>: oneTBB and Embree are used through the kernel layer only'
expect "$work/tbb" 1 'tests/Scene/SceneTest.cpp:1: includes <embree3/rtcore.h>: oneTBB and Embree are used through the kernel layer only'

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all layer checks behaved"
