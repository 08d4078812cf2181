// The "ramp" node: keys taken while building (on at a stored position of at
// least 0, sorted, the first acting at 0 and the last at 1), the coordinate
// modes, and the three interpolations, on a grid of shading points and at
// the points hosts rely on.

#include "Scene/Internal/PatternNodeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

// A negative position switches the key off, but it still occupies its index.
struct Key {
    float position;
    float3 color;
};

const float3 kRed{1.0f, 0.0f, 0.0f}, kGreen{0.0f, 1.0f, 0.0f}, kBlue{0.0f, 0.0f, 1.0f}, kWhite{1.0f};

// The ramp as defined: the first segment (in key order) whose upper end is
// at least t blends its two keys.
float3 Reference(const std::vector<Key> &keys, float t, int interpolation) {
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        if (keys[i].position >= 0.0f) order.push_back(i);
    // The sort must be stable: keys at equal positions stay in index order, and that order decides
    // which colour applies at the shared position and which above it.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].position < keys[b].position; });
    if (order.empty()) return float3{0.0f};
    std::vector<std::pair<float, int>> list;
    for (int i : order) list.emplace_back(keys[i].position, i);
    // The end keys are extended by repeating their colour at 0 and at 1, so the list has at least
    // two entries even for one key. A single green key at 0.6 becomes green at 0, 0.6 and 1.
    if (list.front().first > 0.0f) list.insert(list.begin(), {0.0f, list.front().second});
    if (list.back().first < 1.0f) list.emplace_back(1.0f, list.back().second);
    const size_t n = list.size();
    for (size_t k = 1; k < n; ++k) {
        // The last segment ends at 1 even if its key lies beyond. With keys at 0.7 and 1.5, t =
        // 0.85 is half way, 0.15 / 0.3, and not 0.15 / 0.8.
        const float hi = k == n - 1 ? 1.0f : list[k].first;
        // Written as a negated comparison so that NaN skips each segment as a t above 1 does, and
        // both end at the black return below the loop.
        if (!(t <= hi)) continue;
        const float lo = k == 1 ? 0.0f : list[k - 1].first;
        const float3 a = keys[list[k - 1].second].color, b = keys[list[k].second].color;
        // Steps take the lower key for the whole segment, upper end included, because the search
        // stops at the first end not below t. That is why t = 0.5 on a key at 0.5 still shows the
        // key before it.
        if (interpolation == 0) return a;
        // Two keys at 0.5 leave a segment of zero width, but t = 0.5 has already been taken by the
        // segment ending there, so this doesn't divide by zero for them.
        const float s = (t - lo) / (hi - lo);
        // Linear clamps s, cosine does not. For t = -0.125 in a first segment ending at 0.25, s is
        // -0.5, and since cosine is even the weight equals that of s = 0.5. Values other than 0
        // and 4 blend linearly.
        const float f = interpolation == 4 ? (1.0f - std::cos(compute::pi * s)) * 0.5f : std::clamp(s, 0.0f, 1.0f);
        return a + f * (b - a);
    }
    return float3{0.0f};
}

float Coordinate(int mode, float2 uv) {
    // Subtracting the floor wraps negatives upwards too: -0.2 becomes 0.8, and exactly 1 becomes
    // 0.
    const float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
    switch (mode) {
    case 0: return v;
    case 1: return u;
    case 2: return (u + v) * 0.5f;
    // The angle in -pi to pi is mapped to 0 to 1. At the centre atan2(0, 0) is 0, which gives 0.5.
    case 3: return (std::atan2(u - 0.5f, v - 0.5f) + compute::pi) / (2.0f * compute::pi);
    // A corner is sqrt(0.5) from the centre, scaled to 1. The min matters because rounding just
    // above 1 would pass the last segment and turn the corner black.
    case 4: return std::min(std::hypot(u - 0.5f, v - 0.5f) * std::sqrt(2.0f), 1.0f);
    default: return 0.0f;
    }
}

// The index in the vector becomes the suffix of the input names, so the order of the keys here is
// the order used for ties.
void Configure(GraphNode &node, const std::vector<Key> &keys, int mode, int interpolation) {
    for (size_t i = 0; i < keys.size(); ++i) {
        node.SetValue("color_" + std::to_string(i), keys[i].color, false);
        node.SetValue("pos_" + std::to_string(i), keys[i].position, false);
    }
    node.SetValue("mode", mode, false);
    node.SetValue("interpolation", interpolation, false);
}

ShaderGlobals AtUv(float u, float v) {
    ShaderGlobals sg;
    sg.uv = float2{u, v};
    return sg;
}

class RampNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(RampNodeTest);

TEST_P(RampNodeTest, ModesAndInterpolationsOnAGrid) {
    // Keys out of order, one off, one beyond 1.
    const std::vector<Key> keys = {
        {0.7f, kBlue}, {-1.0f, kWhite}, {0.2f, kRed}, {0.45f, kGreen}, {1.5f, float3{0.5f, 0.2f, 0.9f}}};
    // Mode 5 is left out because it reads "in" and Coordinate has no case for it. Mode 9 covers
    // the fallback to coordinate 0, and interpolation 2 the fallback to linear.
    for (int mode : {0, 1, 2, 3, 4, 9})
        for (int interpolation : {0, 1, 4, 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " interpolation " << interpolation);
            ShaderNode::ResetParameterBlock();
            PatternGraph g;
            Configure(g.Add("ramp", "r"), keys, mode, interpolation);
            const ShaderPlan plan = g.Plan("r");
            ASSERT_TRUE(plan.Valid());
            for (int i = 0; i < test::kGridPoints; ++i) {
                ShaderGlobals sg = test::GridPoint(i);
                // A uv of 0 becomes -0.2 and a uv of 1 becomes 1.5, so both sides of the unit
                // range are wrapped.
                sg.uv = sg.uv * 1.7f - 0.2f; // outside [0, 1] too: taken modulo 1
                ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Reference(keys, Coordinate(mode, sg.uv), interpolation),
                                      1e-5f))
                    << "point " << i;
            }
        }
}

// The points hosts rely on.
TEST_P(RampNodeTest, PinnedPoints) {
    // In mode 1 the coordinate is u, so AtUv(t, 0) places the lookup at t for any t from 0 up to
    // but not including 1.
    const auto at = [](const std::vector<Key> &keys, int mode, int interpolation, ShaderGlobals sg) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        Configure(g.Add("ramp", "r"), keys, mode, interpolation);
        const float4 r = test::RunPlan(g.Plan("r"), sg);
        return float3{r.x, r.y, r.z};
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Extended to red at 0 and blue at 1, so the blend runs from 0.25 to 0.75 alone: t = 0.5 gives
    // (0.5 - 0.25) / 0.5 = 0.5.
    const std::vector<Key> redBlue = {{0.25f, kRed}, {0.75f, kBlue}};
    struct Case {
        const char *what;
        // Computed while the table is initialised, so the loop below merely compares stored
        // colours. Each lookup resets the parameter block for its own graph.
        float3 got, expected;
    } cases[] = {
        {"no key on: black", at({{-1.0f, kRed}}, 1, 1, AtUv(0.5f, 0.5f)), float3{0.0f}},
        {"one key: its colour everywhere", at({{-1.0f, kRed}, {0.6f, kGreen}}, 1, 1, AtUv(0.1f, 0.0f)), kGreen},
        {"below the first key", at(redBlue, 1, 1, AtUv(0.1f, 0.0f)), kRed},
        {"above the last key", at(redBlue, 1, 1, AtUv(0.9f, 0.0f)), kBlue},
        {"half way: the mean", at(redBlue, 1, 1, AtUv(0.5f, 0.0f)), (kRed + kBlue) * 0.5f},
        {"cosine half way: the mean too", at(redBlue, 1, 4, AtUv(0.5f, 0.0f)), (kRed + kBlue) * 0.5f},
        {"steps: at a key, the key before", at({{0.0f, kRed}, {0.5f, kGreen}, {1.0f, kBlue}}, 1, 0, AtUv(0.5f, 0.0f)), kRed},
        {"steps: just above, the key", at({{0.0f, kRed}, {0.5f, kGreen}, {1.0f, kBlue}}, 1, 0, AtUv(0.5001f, 0.0f)), kGreen},
        {"equal positions: at them, the lower index", at({{0.5f, kRed}, {0.5f, kGreen}}, 1, 1, AtUv(0.5f, 0.0f)), kRed},
        {"equal positions: above, the higher index", at({{0.5f, kRed}, {0.5f, kGreen}}, 1, 1, AtUv(0.6f, 0.0f)), kGreen},
        {"a last key beyond 1 acts at 1", at({{0.0f, kRed}, {1.5f, kBlue}}, 1, 1, AtUv(0.5f, 0.0f)), (kRed + kBlue) * 0.5f},
        {"mode 3 at the centre: 0.5", at({{0.0f, kRed}, {1.0f, kBlue}}, 3, 1, AtUv(0.5f, 0.5f)), (kRed + kBlue) * 0.5f},
        {"mode 4 at the centre: 0", at({{0.0f, kRed}, {1.0f, kBlue}}, 4, 1, AtUv(0.5f, 0.5f)), kRed},
        {"mode 4 at a corner: 1", at({{0.0f, kRed}, {1.0f, kBlue}}, 4, 1, AtUv(0.0f, 0.0f)), kBlue},
        {"a mode outside 0 to 5: the first key", at(redBlue, 6, 1, AtUv(0.9f, 0.9f)), kRed},
    };
    for (const Case &c : cases) EXPECT_TRUE(SameColor(float4{c.got.x, c.got.y, c.got.z, 0.0f}, c.expected, 1e-5f)) << c.what;

    // Mode 5 reads "in" unclamped: above every key (or NaN) nothing is taken.
    struct InCase {
        const char *what;
        float t;
        int interpolation;
        float3 expected;
    } inCases[] = {
        {"above 1: black", 1.2f, 1, float3{0.0f}},
        {"NaN: black", nan, 1, float3{0.0f}},
        {"below 0, linear: the first key", -0.4f, 1, kRed},
        // the same colour as at +0.125, which the grid test checks
        {"below 0, cosine mirrors", -0.125f, 4, Reference(redBlue, 0.125f, 4)},
    };
    for (const InCase &c : inCases) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        GraphNode &node = g.Add("ramp", "r");
        Configure(node, redBlue, 5, c.interpolation);
        // Set as a value and not linked. A linked "in" would be clamped to [0, 1], and the cases
        // outside that range would not reach the search.
        node.SetValue("in", c.t, false);
        EXPECT_TRUE(SameColor(test::RunPlan(g.Plan("r"), ShaderGlobals{}), c.expected, 1e-5f)) << c.what;
    }
}

// A linked "in" is clamped to [0, 1] and replaces every mode.
TEST_P(RampNodeTest, LinkedInputIsClamped) {
    const std::vector<Key> keys = {{0.1f, kRed}, {0.5f, kGreen}, {0.9f, kBlue}};
    // Without the link, modes 0 and 3 would take the coordinate from uv and mode 5 would leave it
    // unclamped, so agreement across all three shows that the link takes over.
    for (int mode : {0, 3, 5}) {
        ShaderNode::ResetParameterBlock();
        PatternGraph g;
        Configure(g.Add("ramp", "r"), keys, mode, 1);
        g.LinkGlobal("r", "in", test::kSourcePosition, float3{1.4f, 0.0f, 0.0f}); // a float read: the mean
        const ShaderPlan plan = g.Plan("r");
        for (int i = 0; i < test::kGridPoints; ++i) {
            const ShaderGlobals sg = test::GridPoint(i);
            // Only x is scaled by a non-zero factor, so the mean of the three components is a
            // third of it. For x = 1.5, t is 0.7, half way from green at 0.5 to blue at 0.9; a
            // negative x is clamped to 0 and gives red.
            const float t = std::clamp(sg.position.x * 1.4f * 0.33333334f, 0.0f, 1.0f);
            ASSERT_TRUE(SameColor(test::RunPlan(plan, sg), Reference(keys, t, 1), 1e-5f)) << "point " << i;
        }
    }
}

} // namespace
} // namespace orvane
