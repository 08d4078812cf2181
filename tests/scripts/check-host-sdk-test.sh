#!/usr/bin/env bash
# The host SDK check on copies of the tree's stand-ins and plug-in build
# files: the copy passes, and each planted fault fails it with its message.
# Usage: check-host-sdk-test.sh <path of scripts/check-host-sdk.sh>
set -euo pipefail
check=$1
source=$(cd "$(dirname "$check")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fresh() {
  local t="$work/$1"
  mkdir -p "$t/platform" "$t/maya" "$t/houdini" "$t/HdOrvane"
  cp -r "$source/platform/hosts" "$t/platform/"
  cp "$source/maya/CMakeLists.txt" "$t/maya/"
  cp "$source/houdini/CMakeLists.txt" "$t/houdini/"
  cp "$source/HdOrvane/CMakeLists.txt" "$t/HdOrvane/"
  printf '#include "maya/MString.h"\n' > "$t/maya/Plugin.cpp"
  echo "$t"
}

expect() { # name, expected exit code, expected text ("" for none), tree
  local out rc=0
  out=$(bash "$check" "$4" 2>&1) || rc=$?
  if [ "$rc" != "$2" ] || { [ -n "$3" ] && ! grep -qF -- "$3" <<< "$out"; }; then
    echo "FAIL $1: exit $rc, expected $2 with \"$3\"; output:"
    echo "$out"
    failed=1
  else
    echo "ok $1"
  fi
}

# One planted fault: name, file of the copy, sed script, expected message.
planted() {
  local t
  t=$(fresh "$1")
  sed -i "$3" "$t/$2"
  expect "$1" 1 "$4" "$t"
}

expect clean 0 "" "$(fresh clean)"
planted unnamed platform/hosts/maya/include/maya/MPlug.h '/^\/\/ SDK header: /d' \
  "MPlug.h: its first lines name no SDK header"
planted misnamed platform/hosts/hdk/include/VOP/VOP_Node.h 's|^// SDK header: VOP/VOP_Node.h$|// SDK header: VOP/VOP_Nodes.h|' \
  "names the SDK header VOP/VOP_Nodes.h, but is included as VOP/VOP_Node.h"
planted private maya/Plugin.cpp 's|maya/MString.h|maya/MArrayBase.h|' \
  "maya/Plugin.cpp:1: includes maya/MArrayBase.h, which stands for no SDK header"
planted unchecked houdini/CMakeLists.txt '/^orvane_host_plugin(Orvhou)$/d' \
  "Orvhou is not built with orvane_host_plugin"
planted unchecked-loop HdOrvane/CMakeLists.txt '/^  orvane_host_plugin(${target})$/d' \
  "\${target} is not built with orvane_host_plugin"
planted unmarked platform/hosts/maya/include/maya/MString.h 's/MAYA_NOT_IN_SDK const std::string &str()/const std::string \&str()/' \
  "using MString::str(), which the SDK lacks, compiles"

exit $failed
