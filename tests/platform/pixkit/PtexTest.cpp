/*
 * Asks for a Ptex atlas and expects a refusal whose message gives both the path and the reason,
 * with the caller's atlas still empty.
 */
#include "pixkit/Error.h"
#include "pixkit/Ptex.h"

#include <gtest/gtest.h>

namespace orvane::image {
namespace {

TEST(Ptex, ReportsThatPtexIsNotAvailable) {
    const ErrorHandler previous = SetErrorHandler([](const char *) {});
    PtexAtlasData atlas;
    EXPECT_FALSE(LoadPtexAtlas("/textures/skin.ptx", atlas, 2));
    EXPECT_NE(LastError().find("/textures/skin.ptx"), std::string::npos);
    EXPECT_NE(LastError().find("not available"), std::string::npos);
    EXPECT_EQ(atlas.width, 0u);
    EXPECT_TRUE(atlas.pixels.empty());
    // Later tests get back the handler they had.
    SetErrorHandler(previous);
}

} // namespace
} // namespace orvane::image
