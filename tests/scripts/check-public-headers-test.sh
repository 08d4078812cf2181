#!/usr/bin/env bash
# The public-header check on small planted trees: a closed set passes; an
# include of a private header (from src/ or next to the header), a listed
# header in a layer's Internal/ folder and a listed header that does not
# exist are refused, naming the file, the line and the include.
# Usage: check-public-headers-test.sh <path of scripts/check-public-headers.sh>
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

# list <tree> <header>...: the tree's public header list
list() {
  local tree=$1; shift
  plant "$tree" src/PublicHeaders.cmake '# planted' 'set(ORVANE_PUBLIC_HEADERS' "${@/#/  }" ')'
}

clean_tree() {
  local t=$1
  plant "$t" src/Internal/Logger.h '#pragma once' '#include <spdlog/logger.h>'
  plant "$t" src/Scene/Mutex.h '#pragma once'
  plant "$t" src/Scene/Internal/LambertNode.h '#pragma once'
  plant "$t" src/Scene/Geometry.h '#pragma once'
  plant "$t" src/Scene/Scene.h '#pragma once' '#include "Scene/Geometry.h"' '#include "Internal/Logger.h"' \
    '#include <orvane/compute/Vector.h>' '#include <pixkit/Image.h>' '#include <vector>'
  plant "$t" src/RenderCore/RenderCore.h '#pragma once' '#include "Scene/Scene.h"'
  # Private headers may include anything.
  plant "$t" src/RenderCore/Internal/FrameLoop.h '#include "Scene/Internal/LambertNode.h"'
  list "$t" Internal/Logger.h Scene/Geometry.h Scene/Scene.h RenderCore/RenderCore.h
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

clean_tree "$work/private"
plant "$work/private" src/RenderCore/RenderCore.h '#pragma once' '#include "Scene/Scene.h"' '' \
  '  #  include "RenderCore/Internal/FrameLoop.h"'
expect "$work/private" 1 'src/RenderCore/RenderCore.h:4: the public header includes "RenderCore/Internal/FrameLoop.h", a private header (not in src/PublicHeaders.cmake)'

clean_tree "$work/unlisted"
plant "$work/unlisted" src/Scene/Scene.h '#pragma once' '#include <Scene/Mutex.h>'
expect "$work/unlisted" 1 'src/Scene/Scene.h:2: the public header includes <Scene/Mutex.h>, a private header (not in src/PublicHeaders.cmake)'

# "Internal/LambertNode.h" is found next to the header, in the scene layer's
# private folder, before the foundation layer is searched.
clean_tree "$work/relative"
plant "$work/relative" src/Internal/LambertNode.h '#pragma once'
plant "$work/relative" src/Scene/Scene.h '#pragma once' '#include "Internal/LambertNode.h"'
list "$work/relative" Internal/Logger.h Internal/LambertNode.h Scene/Geometry.h Scene/Scene.h RenderCore/RenderCore.h
expect "$work/relative" 1 'src/Scene/Scene.h:2: the public header includes "Internal/LambertNode.h", a private header (not in src/PublicHeaders.cmake)'

clean_tree "$work/internal"
list "$work/internal" Internal/Logger.h Scene/Geometry.h Scene/Scene.h RenderCore/RenderCore.h Scene/Internal/LambertNode.h
expect "$work/internal" 1 'src/PublicHeaders.cmake: lists src/Scene/Internal/LambertNode.h, which lies in a private Internal/ folder'

clean_tree "$work/missing"
list "$work/missing" Internal/Logger.h Scene/Geometry.h Scene/Scene.h RenderCore/RenderCore.h Scene/Camera.h
expect "$work/missing" 1 'src/PublicHeaders.cmake: lists Scene/Camera.h, which src/ does not hold'

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all public-header checks behaved"
