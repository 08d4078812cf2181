#pragma once
// Small string helpers of the core, exported for the plug-ins.

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Removes every " \t\n\r\f\v" character from both ends, in place. Shared by the
// two readers of the settings file.
void TrimWhitespace(std::string &text);

} // namespace orvane

namespace orvane::utility {

// Replaces occurrences of `pattern` until none is left, each search starting
// again from the front, so text that a replacement forms with its neighbours is
// replaced as well ("aab", "ab" -> "b" gives "b"). An empty pattern returns the
// text unchanged. When the replacement contains the pattern, or the repeated
// replacement would grow without end, every occurrence of the original text is
// replaced once, left to right, instead.
std::string Replace(const std::string &text, const std::string &pattern, const std::string &replacement);

// Splits at every occurrence of the whole delimiter. The list always gets at
// least one token: adjacent delimiters give empty tokens, empty text gives one
// empty token, and an empty delimiter gives the whole text.
void StringSplit(const std::string &text, const std::string &delimiter, std::vector<std::string> &tokens);

// Removes leading and trailing spaces (code 32 only) in place.
void StringTrim(std::string &text);

// Numbered("l", 3) == "l3": the names of things made in a loop (a layer's
// inputs, a test's or a benchmark's lights and nodes). Appended to the
// prefix, not written as "l" + std::to_string(i): at -O3 g++ 12 reads the
// insert that + makes as an overlapping copy of unbounded length
// (-Wrestrict) where none is.
template <std::integral Integer>
std::string Numbered(std::string_view prefix, Integer n) {
    std::string name(prefix);
    name.append(std::to_string(n));
    return name;
}

} // namespace orvane::utility
