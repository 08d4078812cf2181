#!/usr/bin/env bash
# Refuses a public header of the core that includes a private one. The public
# headers are the ones src/PublicHeaders.cmake lists (the build links them
# into the include root that hosts get); the set must be closed, since a host
# that includes a public header compiles against that root alone. A listed
# header must exist and must not lie in a layer's private Internal/ folder
# (src/Internal/ itself is the foundation layer); each of its includes that
# names a header of src/ (found next to it first, as the compiler looks, then
# from src/) must be listed too. Includes of the kernel layer, the platform
# layers and the system are not the core's and pass.
#
# Usage: scripts/check-public-headers.sh [tree]   (default: this checkout)
# Prints one line per refusal (file:line and the include) and exits 1 when
# there is any; exits 0 when the set is closed.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
list=src/PublicHeaders.cmake
[ -f "$list" ] || { echo "check-public-headers: no $list under $root" >&2; exit 2; }

awk -v list="$list" '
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
function exists(path,    line, ok) {
    if (path in known) return known[path]
    ok = (getline line < ("src/" path)) >= 0
    if (ok) close("src/" path)
    known[path] = ok
    return ok
}
BEGIN {
    inside = 0
    while ((getline text < list) > 0) {
        if (text ~ /^[ \t]*set\(ORVANE_PUBLIC_HEADERS/) { inside = 1; continue }
        if (!inside) continue
        if (text ~ /^[ \t]*\)/) break
        sub(/#.*/, "", text)
        gsub(/[ \t]/, "", text)
        if (text != "") { public[text] = 1; headers[++count] = text }
    }
    close(list)
    if (count == 0) { print list ": lists no public header"; exit 1 }
    bad = 0
    for (i = 1; i <= count; ++i) {
        header = headers[i]
        if (!exists(header)) {
            printf "%s: lists %s, which src/ does not hold\n", list, header
            bad = 1
            continue
        }
        if (header ~ /^[^\/]+\/(.*\/)?Internal\//) {
            printf "%s: lists src/%s, which lies in a private Internal/ folder\n", list, header
            bad = 1
        }
        dir = header; sub(/\/[^\/]*$/, "", dir)
        file = "src/" header
        line = 0
        while ((getline text < file) > 0) {
            ++line
            if (text !~ /^[ \t]*#[ \t]*include/) continue
            if (match(text, /"[^"]+"/)) { inc = substr(text, RSTART + 1, RLENGTH - 2); quoted = 1 }
            else if (match(text, /<[^>]+>/)) { inc = substr(text, RSTART + 1, RLENGTH - 2); quoted = 0 }
            else continue
            target = ""
            if (quoted && exists(normalize(dir "/" inc))) target = normalize(dir "/" inc)
            else if (exists(normalize(inc)) && inc ~ /^(Internal|Scene|Integrator|RenderCore)\//) target = normalize(inc)
            if (target == "" || target in public) continue
            shown = quoted ? "\"" inc "\"" : "<" inc ">"
            printf "%s:%d: the public header includes %s, a private header (not in %s)\n", file, line, shown, list
            bad = 1
        }
        close(file)
    }
    exit bad
}'
