#pragma once
// Numbered("l", 3) == "l3": the names of the lights, materials and nodes a
// benchmark makes in a loop. Appended to the prefix rather than written as
// "l" + std::to_string(i): at -O3 g++ 12 reads the insert that + makes as
// an overlapping copy of unbounded length (-Wrestrict) where none is.

#include <concepts>
#include <string>
#include <string_view>

namespace orvane::bench {

template <std::integral Integer>
std::string Numbered(std::string_view prefix, Integer n) {
    std::string name(prefix);
    name.append(std::to_string(n));
    return name;
}

} // namespace orvane::bench
