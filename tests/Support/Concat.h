#pragma once
// Concat("(", Num(x), ", ", Num(y), ")"): one string of its pieces, in
// order, each appended to a string reserved for all of them. The tests
// build names and stage texts this way rather than by chains of + that
// start at a literal ("l" + std::to_string(i)) or add a temporary on the
// right: at -O3 g++ 12 reads the insert those make as an overlapping copy
// of unbounded length (-Wrestrict) where none is; appending it reads right.

#include "Internal/Utility/StringUtils.h"

#include <string>
#include <string_view>

namespace orvane::test {

template <typename... Pieces>
std::string Concat(const Pieces &...pieces) {
    std::string text;
    text.reserve((std::string_view(pieces).size() + ... + 0));
    (text.append(std::string_view(pieces)), ...);
    return text;
}

// "(x, y, z)", each with std::to_string's six decimals: a tuple of a stage's
// or a scene's text.
inline std::string Tuple(double x, double y, double z) {
    return Concat("(", std::to_string(x), ", ", std::to_string(y), ", ", std::to_string(z), ")");
}

// Numbered("l", 3) == "l3": the names of the lights, nodes and prims a test
// makes in a loop (the core's own).
using utility::Numbered;

} // namespace orvane::test
