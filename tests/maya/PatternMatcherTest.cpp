// The small regular-expression engine over its edge cases.

#include "utility/PatternMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::utility {
namespace {

TEST(PatternMatcher, EdgeCases) {
    struct Case {
        const char *pattern;
        std::string text;
        int index, length;
    };
    const std::string thirty(30, 'x');
    const Case cases[] = {
        {"[A-Z]", "lower", -1, 0},
        {"[A-Z]", "abcDef", 3, 1},
        {"[a-]", "a", 0, 1},
        {"[a-]", "-", 0, 1},
        {"[a-c-e]", "-", -1, 0},            // a '-' between other members ends the class test
        {"[a-c-e]", "e", 0, 1},
        {"[abc", "abc", -1, 0},             // unclosed class: invalid
        {"[^", "abc", -1, 0},               // invalid
        {"[^a]", "aab", 2, 1},
        {thirty.c_str(), std::string(29, 'x'), 0, 29}, // cut to its first 29 tokens
        {"a*", "", -1, 0},                  // a match of nothing at the end of the text
        {"^a*", "", 0, 0},
        {"ab?", "ab", 0, 1},                // the optional token is first tried as absent
        {"ab$", "abab", 2, 2},
        {".", "\n", 0, 1},
        {"\xe9", "caf\xe9", 3, 1},          // a byte above 127 matches itself
        {"a|b", "a|b", 0, 3},               // "|" is a literal
        {"a|b", "b", -1, 0},
        {"\\d+", "ab123c", 2, 3},
        {"\\w+\\s\\S", "  hi x", 2, 4},
        {"[\\d]", "a5", 1, 1},
        {"a+b", "caaab", 1, 4},
        {"x*y", "xxy", 0, 3},
        {"^b", "ab", -1, 0},
        {"[\\.]", "a.b", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in '" + c.text + "'");
        int length = -7;
        EXPECT_EQ(PatternMatch(c.pattern, c.text.c_str(), &length), c.index);
        EXPECT_EQ(length, c.length);
    }
}

TEST(PatternMatcher, ClassBufferLimits) {
    // 38 members and the zero fit in the 40-byte buffer (position 0 unused).
    const std::string fits = "[" + std::string(38, 'q') + "]";
    const std::string over = "[" + std::string(39, 'q') + "]";
    EXPECT_NE(PatternCompile(fits.c_str()), nullptr);
    EXPECT_EQ(PatternCompile(over.c_str()), nullptr);
    int length = 0;
    EXPECT_EQ(PatternMatchCompiled(nullptr, "abc", &length), -1);
    EXPECT_EQ(length, 0);
}

} // namespace
} // namespace orvane::utility
