#include "RenderCore/Internal/Remote/RemoteClientId.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace orvane::remote {
namespace {

TEST(RemoteClientId, LowerCaseHexWithoutLeadingZeros) {
    struct Case {
        uint64_t value;
        const char *text;
    } cases[] = {{0, "0"}, {0xabc, "abc"}, {0xf00, "f00"}, {UINT64_MAX, "ffffffffffffffff"}};
    for (const Case &c : cases) EXPECT_EQ(FormatClientId(c.value), c.text);
}

TEST(RemoteClientId, EveryIdIsNew) {
    const std::regex form{"0|[1-9a-f][0-9a-f]{0,15}"};
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const std::string id = generate_client_id();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
}

} // namespace
} // namespace orvane::remote
