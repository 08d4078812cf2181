#include "Scene/Textures/IESProfile.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

// A profile with vertical angles 0, 90, 180 and the given horizontal angles;
// candela at (h_i, v_j) = 10 i + j + 1.
IESProfile Table(std::vector<float> horizontal) {
    IESProfile p;
    p.verticalAngles = {0.0f, 90.0f, 180.0f};
    p.horizontalAngles = std::move(horizontal);
    for (size_t i = 0; i < p.horizontalAngles.size(); ++i) {
        p.candela.push_back({});
        for (size_t j = 0; j < 3; ++j) {
            p.candela.back().push_back(10.0f * i + j + 1.0f);
            p.maximum = std::max(p.maximum, p.candela.back().back());
        }
    }
    return p;
}

TEST(IESProfile, HorizontalAnglesFoldByTheSymmetryOfTheLastAngle) {
    const IESProfile bilateral = Table({0, 90, 180});
    const IESProfile quadrant = Table({0, 45, 90});
    const IESProfile full = Table({0, 90, 180, 270, 350});
    struct Case { const IESProfile *p; float h, sameAs; };
    const Case cases[] = {
        {&bilateral, 270, 90}, {&bilateral, 200, 160}, {&bilateral, -90, 90},
        {&quadrant, 135, 90},  {&quadrant, 270, 90},   {&quadrant, 315, 45}, {&quadrant, 350, 10},
        {&full, -60, 300},
    };
    for (const Case &c : cases)
        for (float v : {0.0f, 45.0f, 120.0f})
            EXPECT_FLOAT_EQ(c.p->Evaluate(c.h, v), c.p->Evaluate(c.sameAs, v)) << c.h << " " << v;
    // Past the last angle (350, no fold) the table extrapolates linearly:
    // between 270 (31) and 350 (41) at 355 is 41 + 10 * 5/80.
    EXPECT_FLOAT_EQ(full.Evaluate(355, 0), 41.0f + 10.0f * 5.0f / 80.0f);
    // Vertical angles are clamped and interpolated.
    EXPECT_FLOAT_EQ(bilateral.Evaluate(0, 45), 1.5f);
    EXPECT_FLOAT_EQ(bilateral.Evaluate(45, 200), 8.0f); // v = 180: between 3 and 13
}

TEST(IESProfile, ParsingSkipsTiltDataAndScalesByBallastAndMultiplier) {
    test::TempFolder folder;
    const std::string header = "IESNA:LM-63-2002\n[MANUFAC] x\n";
    const std::string photometry = "1 1000 2 3 2 1 2 0 0 0\n0.25 1 50\n0 90 180\n0 180\n4 2 0\n8 6 0\n";
    const std::string tilt = "TILT=INCLUDE\n1\n3\n0 10 20 1 1 1\n";
    const IESProfile plain = ParseIESFile(folder.Write("plain.ies", header + "TILT=NONE\n" + photometry));
    const IESProfile tilted = ParseIESFile(folder.Write("tilt.ies", header + tilt + photometry));
    for (const IESProfile *p : {&plain, &tilted}) {
        ASSERT_EQ(p->horizontalAngles, (std::vector<float>{0, 180}));
        ASSERT_EQ(p->verticalAngles, (std::vector<float>{0, 90, 180}));
        EXPECT_EQ(p->candela[1], (std::vector<float>{4, 3, 0})); // x 2 x 0.25
        EXPECT_FLOAT_EQ(p->maximum, 4.0f);
    }
    const std::vector<float> texels = GenerateIESTexture(plain, 8, 4);
    ASSERT_EQ(texels.size(), 32u);
    EXPECT_FLOAT_EQ(texels[0], plain.Evaluate(22.5f, 22.5f) / 4.0f);

    // Files that cannot be right give the empty profile and a black map.
    const char *bad[] = {"", "TILT=NONE\n1 1000 1 3 2\n", "TILT=NONE\n1 1 1 -3 2 1 2 0 0 0 1 1 1\n",
                         "TILT=NONE\n1 1 1 3 2 1 2 0 0 0 1 1 1\n0 90 180\n0 180\n1 2\n"};
    for (const char *content : bad) {
        const IESProfile p = ParseIESFile(folder.Write("bad.ies", content));
        EXPECT_TRUE(p.verticalAngles.empty() && p.candela.empty()) << content;
        EXPECT_EQ(GenerateIESTexture(p, 4, 2), std::vector<float>(8, 0.0f));
    }
    EXPECT_TRUE(ParseIESFile(folder.Path("missing.ies")).horizontalAngles.empty());
}

// The mean over the sphere of the map the light samples, against the
// integral (1 / 4 pi) of f sin(theta) over the sphere in closed form: 1 for
// one value everywhere, 1/2 for 1 - theta / pi, 3/4 for a light that is one
// value above the horizon and half of it below, 0 for no profile.
TEST(IESProfile, SphereMeanIsThePowerOverTheUnshapedLights) {
    const auto rotational = [](std::vector<float> vertical, std::vector<float> candela) {
        IESProfile p;
        p.verticalAngles = std::move(vertical);
        p.horizontalAngles = {0.0f};
        p.candela = {std::move(candela)};
        p.maximum = *std::max_element(p.candela[0].begin(), p.candela[0].end());
        return p;
    };
    struct Case {
        const char *what;
        IESProfile profile;
        float mean;
    };
    const Case cases[] = {
        {"one value", rotational({0, 90, 180}, {7, 7, 7}), 1.0f},
        {"falling linearly", rotational({0, 90, 180}, {6, 3, 0}), 0.5f},
        // A step between 89.99 and 90.01 degrees, which the map's rows
        // straddle at its centre.
        {"half below the horizon", rotational({0, 89.99f, 90.01f, 180}, {2, 2, 1, 1}), 0.75f},
        {"none", IESProfile{}, 0.0f},
    };
    for (const Case &c : cases) EXPECT_NEAR(IESSphereMean(c.profile), c.mean, 1e-4f) << c.what;
}

} // namespace
} // namespace orvane
