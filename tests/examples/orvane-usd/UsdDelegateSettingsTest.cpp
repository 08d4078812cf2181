// orvane-usd's command line hands the delegate's own settings to the
// delegate: "--set subdivisionLevel=N" (either form) is the delegate's, a
// value it refuses is a usage error, and the core's settings stay the core's.

#include "UsdRenderJob.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::examples {
namespace {

UsdRenderOptions Parse(std::vector<const char *> args) {
    args.insert(args.begin(), "orvane-usd");
    return ParseUsdRenderOptions(static_cast<int>(args.size()), args.data());
}

TEST(UsdDelegateSettings, SubdivisionLevelGoesToTheDelegate) {
    const UsdRenderOptions separate = Parse({"stage.usda", "--set", "subdivisionLevel=3", "--set", "depth=5"});
    ASSERT_EQ(separate.delegateSettings.size(), 1u);
    EXPECT_EQ(separate.delegateSettings[0].key, "subdivisionLevel");
    EXPECT_EQ(separate.delegateSettings[0].value, "3");
    ASSERT_EQ(separate.render.settings.size(), 1u);
    EXPECT_EQ(separate.render.settings[0].key, "depth");
    EXPECT_EQ(separate.render.scenePath, "stage.usda");

    const UsdRenderOptions joined = Parse({"--set=subdivisionLevel=0", "stage.usda"});
    ASSERT_EQ(joined.delegateSettings.size(), 1u);
    EXPECT_EQ(joined.delegateSettings[0].value, "0");
    EXPECT_TRUE(joined.render.settings.empty());

    for (const char *bad : {"subdivisionLevel=16", "subdivisionLevel=-1", "subdivisionLevel=high"})
        EXPECT_THROW(Parse({"stage.usda", "--set", bad}), UsageError) << bad;
}

} // namespace
} // namespace orvane::examples
