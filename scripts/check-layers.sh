#!/usr/bin/env bash
# Refuses includes that reach up the layers. Bottom to top:
#   kernel layer   compute/
#   platform       platform/vendor/ (our stand-ins for the vendor libraries
#                  the core links or runs)
#   foundation     src/Internal/
#   scene          src/Scene/
#   integrator     src/Integrator/
#   render core    src/RenderCore/
#   hosts          examples/, glimpse/, shadermapping/, maya/, HdOrvane/,
#                  houdini/
# A file may include its own layer and the layers below it. Beside them:
#   host SDK       platform/hosts/ (our stand-ins for the host applications'
#                  SDKs)
# A host SDK stands for another vendor's headers, which know nothing of ours:
# it includes its own layer only, and only the hosts include it, so a
# plug-in builds against the real SDK with the stand-in swapped out and the
# core never sees a host's API.
# The task library (oneTBB) and Embree are included only by the kernel layer
# (its own tests and benchmarks too). Tests, benchmarks and tools sit above
# every layer.
# An include is resolved as the compiler resolves it: next to the including
# file first, then from src/, then in the include/ folder of every layer's
# library (compute/include/, platform/*/*/include/, glimpse/include/, ...).
#
# Of the core, hosts include only the public headers that
# src/PublicHeaders.cmake lists, and a public header includes only public
# headers of the core: a listed header exists and does not lie in a layer's
# private Internal/ folder (src/Internal/ itself is the foundation layer).
#
# Usage: scripts/check-layers.sh [tree]   (default: this checkout)
# Prints one line per refused include (file:line, the two layers or the
# public-header rule, the include) or listed header, and exits 1 when there
# is any; exits 0 on a clean tree.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

folders=()
for d in compute platform src examples glimpse shadermapping maya HdOrvane houdini tests bench tools; do
  [ -d "$d" ] && folders+=("$d")
done
[ ${#folders[@]} -gt 0 ] || { echo "check-layers: no source folders under $root" >&2; exit 2; }

find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inl' \) | LC_ALL=C sort > "${TMPDIR:-/tmp}/check-layers.$$"
trap 'rm -f "${TMPDIR:-/tmp}/check-layers.$$"' EXIT

awk -v list="${TMPDIR:-/tmp}/check-layers.$$" -v publist=src/PublicHeaders.cmake '
function layer_of(path) {
    if (path ~ /^compute\//) return 0
    if (path ~ /^platform\/vendor\//) return 1
    if (path ~ /^src\/Internal\//) return 2
    if (path ~ /^src\/Scene\//) return 3
    if (path ~ /^src\/Integrator\//) return 4
    if (path ~ /^src\/RenderCore\//) return 5
    if (path ~ /^platform\/hosts\//) return 6
    if (path ~ /^(examples|glimpse|shadermapping|maya|HdOrvane|houdini)\//) return 7
    return -1
}
# a/b/../c -> a/c, ./ dropped
function normalize(path,    n, parts, out, k, i) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; ++i) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k > 0) --k; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
}
# The layer an include names: found next to the including file first (as
# the compiler looks), then from src/, then in the include/ folders of the
# libraries;
# -1 when it is none of ours.
function included_layer(file, inc, quoted,    dir, p) {
    if (quoted) {
        dir = file; sub(/\/[^\/]*$/, "", dir)
        p = normalize(dir "/" inc)
        if (p in exists) return layer_of(p)
        p = normalize("src/" inc)
        if (inc ~ /^(Internal|Scene|Integrator|RenderCore)\// ) return layer_of(p)
    }
    if (inc in published) return published[inc]
    return -1
}
# The header of src/ an include names (next to the including file first,
# then from src/), or "" when it names none.
function core_header(file, inc, quoted,    dir, p) {
    if (quoted) {
        dir = file; sub(/\/[^\/]*$/, "", dir)
        p = normalize(dir "/" inc)
        if (p in exists) return p ~ /^src\// ? p : ""
    }
    p = normalize("src/" inc)
    return (p in exists) ? p : ""
}
# Reads the public header list (src/ paths); refuses listed headers that do
# not exist or lie in a private Internal/ folder.
function read_public_list(    text, n, inside) {
    n = 0
    while ((getline text < publist) > 0) {
        if (text ~ /^[ \t]*set\(ORVANE_PUBLIC_HEADERS/) { inside = 1; continue }
        if (!inside) continue
        if (text ~ /^[ \t]*\)/) break
        sub(/#.*/, "", text)
        gsub(/[ \t]/, "", text)
        if (text == "") continue
        ++n
        public["src/" text] = 1
        if (!(("src/" text) in exists)) {
            printf "%s: lists %s, which src/ does not hold\n", publist, text
            bad = 1
        } else if (text ~ /^[^\/]+\/(.*\/)?Internal\//) {
            printf "%s: lists %s, which lies in a private Internal/ folder\n", publist, text
            bad = 1
        }
    }
    close(publist)
    return n
}
BEGIN {
    names[0] = "kernel layer"; names[1] = "platform layer"; names[2] = "foundation layer"
    names[3] = "scene layer"; names[4] = "integrator layer"; names[5] = "render-core layer"
    names[6] = "host-SDK layer"; names[7] = "host layer"
    # may[a, b]: layer a may include layer b. The stack from the kernel layer
    # to the render core includes downwards; the host SDKs themselves only;
    # the hosts everything.
    for (a = 0; a <= 5; ++a) for (b = 0; b <= a; ++b) may[a, b] = 1
    may[6, 6] = 1
    for (b = 0; b <= 7; ++b) may[7, b] = 1
    while ((getline f < list) > 0) {
        exists[f] = 1; files[++count] = f
        # what a library publishes under its include/ folder, by the name
        # its users include it by
        if (layer_of(f) >= 0 && match(f, /\/include\//)) published[substr(f, RSTART + RLENGTH)] = layer_of(f)
    }
    close(list)
    bad = 0
    hasPublic = read_public_list() > 0
    for (i = 1; i <= count; ++i) {
        file = files[i]
        from = layer_of(file)
        kernelOwn = file ~ /^compute\// || file ~ /^tests\/compute\// || file ~ /^bench\/compute_/
        line = 0
        while ((getline text < file) > 0) {
            ++line
            if (text !~ /^[ \t]*#[ \t]*include/) continue
            if (match(text, /"[^"]+"/)) { inc = substr(text, RSTART + 1, RLENGTH - 2); quoted = 1 }
            else if (match(text, /<[^>]+>/)) { inc = substr(text, RSTART + 1, RLENGTH - 2); quoted = 0 }
            else continue
            if (!kernelOwn && inc ~ /^(tbb\/|oneapi\/tbb|embree[0-9]*\/|embree)/) {
                printf "%s:%d: includes <%s>: oneTBB and Embree are used through the kernel layer only\n", file, line, inc
                bad = 1
                continue
            }
            if (from < 0) continue
            shown = quoted ? "\"" inc "\"" : "<" inc ">"
            to = included_layer(file, inc, quoted)
            if (to >= 0 && !((from, to) in may)) {
                if (from == 6)
                    printf "%s:%d: the %s includes %s of the %s: a host SDK includes nothing of ours but its own layer\n", file, line, names[from], shown, names[to]
                else if (to == 6)
                    printf "%s:%d: the %s includes %s of the %s, which only the hosts include\n", file, line, names[from], shown, names[to]
                else
                    printf "%s:%d: the %s includes %s of the %s above it\n", file, line, names[from], shown, names[to]
                bad = 1
            }
            if (hasPublic && (from == 7 || file in public)) {
                header = core_header(file, inc, quoted)
                if (header != "" && !(header in public)) {
                    printf "%s:%d: %s includes %s, a private header of the core (not in %s)\n", file, line,
                           from == 7 ? "the host layer" : "the public header", shown, publist
                    bad = 1
                }
            }
        }
        close(file)
    }
    exit bad
}'
