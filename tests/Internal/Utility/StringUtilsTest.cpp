/*
 * Checks the string helpers on tables of inputs and exact outputs, with most rows chosen for edge
 * cases such as empty text, an empty pattern or delimiter, and blanks at the ends. The splitting
 * and trimming helpers change their argument in place, while Replace returns its result.
 */
#include "Internal/Utility/StringUtils.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(StringUtils, ReplaceRepeatsUntilNoOccurrenceIsLeft) {
    struct Case {
        const char *text, *pattern, *replacement, *expected;
    };
    // Passes repeat while they can end: "aab" becomes "ab", then "b". With "bbaa" for "ab", the
    // first pass gives "abbaa", which holds "ab" again and would only get longer, so one pass is
    // expected.
    const Case cases[] = {
        {"C:\\maps\\wood.tx", "\\", "/", "C:/maps/wood.tx"},
        {"tex.<UDIM>.exr", "<UDIM>", "1001", "tex.1001.exr"},
        {"\"quoted\"", "\"", "", "quoted"},
        {"aab", "ab", "b", "b"},         // a replacement re-forms the pattern with its left neighbour
        {"abab", "ab", "ba", "bbaa"},    // equal lengths: sorts until stable
        {"short", "longer pattern", "x", "short"},
        {"", "a", "b", ""},
        {"text", "", "x", "text"},       // empty pattern: unchanged
        {"aa", "a", "aa", "aaaa"},       // replacement holds the pattern: one pass
        {"aab", "ab", "bbaa", "abbaa"},  // would grow forever: one pass over the original
    };
    for (const auto &c : cases)
        EXPECT_EQ(utility::Replace(c.text, c.pattern, c.replacement), c.expected)
            << c.text << " / " << c.pattern << " / " << c.replacement;
}

TEST(StringUtils, SplitAlwaysGivesAtLeastOneToken) {
    using V = std::vector<std::string>;
    struct Case {
        const char *text, *delimiter;
        V expected;
    };
    const Case cases[] = {
        {"a/b/c", "/", V{"a", "b", "c"}},
        {"a//b", "/", V{"a", "", "b"}},
        {"/a/", "/", V{"", "a", ""}},
        {"", "/", V{""}},
        {"a b", "", V{"a b"}},
        {"a::b", "::", V{"a", "b"}},
        {"abc", "|", V{"abc"}},
    };
    for (const auto &c : cases) {
        // The old entry must be gone afterwards: the split replaces the vector's contents instead
        // of appending.
        V tokens{"stale"};
        utility::StringSplit(c.text, c.delimiter, tokens);
        EXPECT_EQ(tokens, c.expected) << '"' << c.text << "\" by \"" << c.delimiter << '"';
    }
}

TEST(StringUtils, TrimsSpacesOnlyOrAllBlanks) {
    std::string s = "  \tvalue \n ";
    utility::StringTrim(s);
    EXPECT_EQ(s, "\tvalue \n");
    s = "    ";
    utility::StringTrim(s);
    EXPECT_EQ(s, "");

    // Unlike StringTrim, which stops at the tab above, this one strips the other blanks too; those
    // inside the text stay.
    s = " \t\r\n\f\vkey = v \r\n";
    TrimWhitespace(s);
    EXPECT_EQ(s, "key = v");
    s = "\r\n\t ";
    TrimWhitespace(s);
    EXPECT_EQ(s, "");
}

} // namespace
} // namespace orvane
