/*
 * Checks the two colour conversions against worked triples, then against each other over a grid of
 * RGB colours. Hue is counted in turns, so 0 and 1 are both red and 1/3 is green.
 */
#include "Internal/Utility/Hsv.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

namespace {
void expect_near(float3 a, float3 b, float eps, const std::string &what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}
std::string str(float3 v) { return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z); }
} // namespace

TEST(Hsv, HsvToRgbCases) {
    struct Case { float3 hsv, rgb; };
    // In the last row, hue 0.25 is 1.5 sectors, so f = 0.5: red is 2 * (1 - 0.5 * 0.5) = 1.5,
    // green 2, blue 2 * (1 - 0.5) = 1.
    const Case cases[] = {
        {{0, 1, 1}, {1, 0, 0}},          {{1.0f / 3.0f, 1, 1}, {0, 1, 0}}, {{1, 1, 1}, {1, 0, 0}},
        {{5.0f / 6.0f, 1, 1}, {1, 0, 1}}, {{0.5f, 0, 0.7f}, {0.7f, 0.7f, 0.7f}},
        {{-0.1f, 1, 1}, {1, 0, 0.6f}},   // a negative hue takes the last sector with f = 0.4
        {{0.5f, 2, 1}, {0, 1, 1}},       // saturation clamped to 1
        {{0.25f, 0.5f, 2}, {1.5f, 2, 1}}, // value not clamped
    };
    for (const Case &c : cases) expect_near(hsvtorgb(c.hsv), c.rgb, 1e-6f, str(c.hsv));
}

TEST(Hsv, RgbToHsvCasesAndRoundTrip) {
    struct Case { float3 rgb, hsv; };
    // Greys and black have no defined hue; the expected hue and saturation there are 0.
    const Case cases[] = {{{1, 0, 0}, {0, 1, 1}}, {{0, 1, 0}, {1.0f / 3.0f, 1, 1}}, {{1, 0, 1}, {5.0f / 6.0f, 1, 1}},
                          {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 1, 0}, {1.0f / 6.0f, 1, 1}}};
    for (const Case &c : cases) expect_near(rgbtohsv(c.rgb), c.hsv, 1e-6f, str(c.rgb));
    for (float r = 0.05f; r < 1.0f; r += 0.15f)
        for (float g = 0.0f; g < 1.0f; g += 0.2f)
            for (float b = 0.1f; b < 1.0f; b += 0.25f) {
                const float3 c{r, g, b};
                expect_near(hsvtorgb(rgbtohsv(c)), c, 1e-5f, str(c));
            }
}
