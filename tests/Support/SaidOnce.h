#pragma once
// EXPECT_TRUE(SaidOnce(log.Text(), "the setting ...")): a message that a
// host or the core promises to give once, found in a captured log exactly
// once; the failure shows the log.

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {

inline testing::AssertionResult SaidOnce(const std::string &text, const std::string &message) {
    const size_t first = text.find(message);
    if (first == std::string::npos) return testing::AssertionFailure() << "never said: " << message << "\n" << text;
    if (text.find(message, first + 1) != std::string::npos)
        return testing::AssertionFailure() << "said more than once: " << message << "\n" << text;
    return testing::AssertionSuccess();
}

} // namespace orvane::test
