#!/usr/bin/env bash
# The layer check on small planted trees: a clean tree passes, an include of
# a higher layer and a task-library include outside the kernel layer are
# refused with file, line and layers named, and includes resolve next to the
# including file first, as the compiler resolves them. The host SDK
# stand-ins include only each other and only the hosts include them; the
# viewer library is a host.
# With a public header list, a host or a public header that includes a
# private header of the core is refused, and so is a listed header that is
# missing or lies in a private Internal/ folder.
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
  plant "$t" platform/vendor/pixkit/include/pixkit/Image.h '#include <orvane/compute/Math.h>'
  plant "$t" platform/hosts/maya/include/maya/MPlug.h '#pragma once'
  plant "$t" platform/hosts/xgen/include/xgen/XgRender.h '#include <maya/MPlug.h>'
  plant "$t" src/Internal/Logger.h '#pragma once'
  plant "$t" src/Scene/Internal/LambertNode.h '#include "Internal/Logger.h"'
  # "Internal/LambertNode.h" is found next to the file, in the scene layer.
  plant "$t" src/Scene/Scene.cpp '#include "Internal/LambertNode.h"' '#include "Internal/Logger.h"' '#include <pixkit/Image.h>'
  plant "$t" src/Integrator/Integrator.h '#include "Scene/Scene.h"'
  plant "$t" src/RenderCore/RenderCore.h '#include "Integrator/Integrator.h"' '#include "Internal/Logger.h"'
  plant "$t" examples/host/main.cpp '#include "RenderCore/RenderCore.h"'
  plant "$t" glimpse/include/glimpse/Glimpse.h '#include "RenderCore/RenderCore.h"' '#include "Scene/Scene.h"'
  plant "$t" maya/plugin/Plugin.cpp '#include <maya/MPlug.h>' '#include <xgen/XgRender.h>' '#include "glimpse/Glimpse.h"' \
    '#include <pixkit/Image.h>'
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

# refused <case> <file> <include line> <report line>: the clean tree with one
# more file, refused with that line
refused() {
  clean_tree "$work/$1"
  plant "$work/$1" "$2" "$3"
  expect "$work/$1" 1 "$4"
}
refused hosts-core platform/hosts/maya/src/Host.cpp '#include "RenderCore/RenderCore.h"' \
  'platform/hosts/maya/src/Host.cpp:1: the host-SDK layer includes "RenderCore/RenderCore.h" of the render-core layer: a host SDK includes nothing of ours but its own layer'
refused hosts-vendor platform/hosts/xgen/src/Render.cpp '#include <pixkit/Image.h>' \
  'platform/hosts/xgen/src/Render.cpp:1: the host-SDK layer includes <pixkit/Image.h> of the platform layer: a host SDK includes nothing of ours but its own layer'
refused hosts-glimpse platform/hosts/maya/src/Viewer.cpp '#include <glimpse/Glimpse.h>' \
  'platform/hosts/maya/src/Viewer.cpp:1: the host-SDK layer includes <glimpse/Glimpse.h> of the host layer: a host SDK includes nothing of ours but its own layer'
refused vendor-hosts platform/vendor/pixkit/src/Image.cpp '#include <maya/MPlug.h>' \
  'platform/vendor/pixkit/src/Image.cpp:1: the platform layer includes <maya/MPlug.h> of the host-SDK layer, which only the hosts include'
refused core-hosts src/Scene/MayaBridge.cpp '#include "maya/MPlug.h"' \
  'src/Scene/MayaBridge.cpp:1: the scene layer includes "maya/MPlug.h" of the host-SDK layer, which only the hosts include'
refused core-glimpse src/RenderCore/Viewer.cpp '#include <glimpse/Glimpse.h>' \
  'src/RenderCore/Viewer.cpp:1: the render-core layer includes <glimpse/Glimpse.h> of the host layer above it'

# public <tree> <header>...: the tree's public header list
public() {
  local tree=$1; shift
  plant "$tree" src/PublicHeaders.cmake '# planted' 'set(ORVANE_PUBLIC_HEADERS' "${@/#/  }" ')'
}

clean_tree "$work/public"
plant "$work/public" src/Scene/Light.h '#pragma once' '#include "Internal/Logger.h"' '#include <vector>'
public "$work/public" Internal/Logger.h Scene/Light.h
plant "$work/public" examples/host/main.cpp '#include "Scene/Light.h"' '#include <pixkit/Image.h>'
plant "$work/public" glimpse/include/glimpse/Glimpse.h '#include "Scene/Light.h"'
expect "$work/public" 0 ""

clean_tree "$work/private"
public "$work/private" Internal/Logger.h RenderCore/RenderCore.h
expect "$work/private" 1 'src/RenderCore/RenderCore.h:1: the public header includes "Integrator/Integrator.h", a private header of the core (not in src/PublicHeaders.cmake)'
plant "$work/private" examples/host/light.cpp '#include "Scene/Scene.h"'
plant "$work/private" src/Scene/Scene.h '#pragma once'
expect "$work/private" 1 'examples/host/light.cpp:1: the host layer includes "Scene/Scene.h", a private header of the core (not in src/PublicHeaders.cmake)'

# "Internal/LambertNode.h" is found next to the header, in the scene layer's
# private folder, not in the foundation layer.
clean_tree "$work/public-relative"
plant "$work/public-relative" src/Internal/LambertNode.h '#pragma once'
plant "$work/public-relative" src/Scene/Light.h '#pragma once' '#include "Internal/LambertNode.h"'
public "$work/public-relative" Internal/LambertNode.h Scene/Light.h
expect "$work/public-relative" 1 'src/Scene/Light.h:2: the public header includes "Internal/LambertNode.h", a private header of the core (not in src/PublicHeaders.cmake)'

clean_tree "$work/public-list"
public "$work/public-list" Internal/Logger.h Scene/Internal/LambertNode.h Scene/Camera.h
expect "$work/public-list" 1 'src/PublicHeaders.cmake: lists Scene/Internal/LambertNode.h, which lies in a private Internal/ folder'
expect "$work/public-list" 1 'src/PublicHeaders.cmake: lists Scene/Camera.h, which src/ does not hold'

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all layer checks behaved"
