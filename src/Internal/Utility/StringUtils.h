#pragma once
// Small string helpers of the core, exported for the plug-ins.

#include <string>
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

} // namespace orvane::utility
