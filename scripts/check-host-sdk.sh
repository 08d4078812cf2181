#!/usr/bin/env bash
# Checks that the host SDK stand-ins (platform/hosts/{maya,xgen,hdk}) can be
# swapped for the real SDKs under the plug-ins:
#   1. every header under a layer's include/ names, in its first three lines,
#      the SDK header it stands for ("// SDK header: <path>", the header's
#      own path under include/), or says it is none ("// Not an SDK header:
#      <why>");
#   2. no plug-in source (maya/, houdini/, HdOrvane/) includes a header that
#      is none;
#   3. every plug-in target (maya/, houdini/, HdOrvane/) is built with
#      orvane_host_plugin (cmake/HostSdkCheck.cmake), under which a use of a
#      declaration that a stand-in marks <LAYER>_NOT_IN_SDK fails to compile;
#   4. with a C++ compiler at hand, that mark does fail a probe that uses a
#      marked name, and only that use.
#
# Usage: scripts/check-host-sdk.sh [tree]   (default: this checkout)
# Prints one line per fault and exits 1 when there is any; 0 on a clean tree.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

bad=0
fault() {
  echo "$*"
  bad=1
}

declare -A notSdk=()
for layer in maya xgen hdk; do
  include="platform/hosts/$layer/include"
  [ -d "$include" ] || { fault "$include: missing"; continue; }
  while IFS= read -r header; do
    rel=${header#"$include"/}
    top=$(head -n 3 "$header")
    if named=$(printf '%s\n' "$top" | sed -n 's|^// SDK header: \([^ ]*\)$|\1|p' | head -n 1) && [ -n "$named" ]; then
      [ "$named" = "$rel" ] ||
        fault "$header: names the SDK header $named, but is included as $rel"
    elif printf '%s\n' "$top" | grep -q '^// Not an SDK header: .'; then
      notSdk["$rel"]=1
    else
      fault "$header: its first lines name no SDK header (\"// SDK header: $rel\") and do not say it is none"
    fi
  done < <(find "$include" -type f -name '*.h' | LC_ALL=C sort)
done

for folder in maya houdini HdOrvane; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    inc=$(printf '%s\n' "${rest#*:}" | sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*|\1|p')
    [ -n "$inc" ] && [ -n "${notSdk[$inc]:-}" ] &&
      fault "$file:$line: includes $inc, which stands for no SDK header"
  done < <(grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' "$folder" || true)
  if [ -f "$folder/CMakeLists.txt" ]; then
    # A target is named plainly or, in a loop over targets, by a variable.
    while IFS= read -r target; do
      grep -qF "orvane_host_plugin(${target})" "$folder/CMakeLists.txt" ||
        fault "$folder/CMakeLists.txt: $target is not built with orvane_host_plugin"
    done < <(sed -n 's/^[[:space:]]*add_library(\([A-Za-z0-9_]*\|\${[A-Za-z0-9_]*}\) SHARED.*/\1/p' "$folder/CMakeLists.txt")
  fi
done

# The probe: the same source with and without one use of a marked name.
cxx=${CXX:-$(command -v c++ || true)}
if [ -n "$cxx" ] && [ -f platform/hosts/maya/include/maya/MString.h ]; then
  probe=$(mktemp -d)
  trap 'rm -rf "$probe"' EXIT
  compile() {
    printf '#include "maya/MString.h"\nunsigned f(const MString &s) { return %s; }\n' "$1" > "$probe/probe.cpp"
    "$cxx" -std=c++20 -fsyntax-only -DORVANE_HOST_PLUGIN_CODE -Werror=deprecated-declarations \
      -Iplatform/hosts/maya/include "$probe/probe.cpp" > "$probe/log" 2>&1
  }
  compile 's.length()' || fault "probe: plug-in code using only SDK names does not compile: $(head -n 3 "$probe/log")"
  if compile 'unsigned(s.str().size())'; then
    fault "probe: plug-in code using MString::str(), which the SDK lacks, compiles"
  elif ! grep -q 'not in the Maya SDK' "$probe/log"; then
    fault "probe: the use of MString::str() failed, but not for the mark: $(head -n 3 "$probe/log")"
  fi
fi

exit $bad
