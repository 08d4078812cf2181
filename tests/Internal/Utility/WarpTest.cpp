/*
 * Tests the sampling warps first at single points with known images, then as distributions. For a
 * distribution, expect_density feeds uniform pairs through a warp, and a lambda maps each result
 * to coordinates that are uniform if the density is right; bin2 turns these into a cell and a
 * chi-square test compares the cell counts. The direction mapping and its inverse are also checked
 * against each other.
 */
#include "Internal/Utility/Warp.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane::compute;
using orvane::test::Uniform;

namespace {

void expect_near(float2 a, float2 b, float eps, const char *what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
}
void expect_near(float3 a, float3 b, float eps, const char *what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Warps 2^18 uniform samples and bins each result with `bin` (which returns
// an index of equally likely bins under the target density, or -1 for a
// result outside the domain); expects a chi-square fit.
void expect_density(const char *what, size_t bins, const std::function<int(float2)> &warpAndBin) {
    // The generator restarts from the same seed on each call, so the warps see the same inputs
    // whatever the order of the checks.
    Uniform rng{12345};
    std::vector<uint64_t> counts(bins, 0);
    int outside = 0;
    for (int i = 0; i < (1 << 18); ++i) {
        const int b = warpAndBin(float2{rng.next(), rng.next()});
        // Rejected results are counted apart, which also keeps the index into counts valid.
        if (b < 0 || b >= static_cast<int>(bins)) ++outside;
        else ++counts[b];
    }
    EXPECT_EQ(outside, 0) << what;
    // With 256 bins each expects 2^18 / 256 = 1024 samples, and the limit for 255 degrees of
    // freedom is about 363.
    EXPECT_LT(orvane::test::chi_square_equal(counts), orvane::test::chi_square_limit(bins)) << what;
}

int bin2(float a, float b, int na, int nb) {
    // Written as a negated conjunction so that NaN, which fails every comparison, also gives -1. A
    // coordinate of exactly 1 goes into the last cell. On a 16 x 16 grid (0.5, 0.25) lands in 8 *
    // 16 + 4 = 132.
    if (!(a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f)) return -1;
    const int ia = std::min(static_cast<int>(a * na), na - 1), ib = std::min(static_cast<int>(b * nb), nb - 1);
    return ia * nb + ib;
}
// Azimuth of (x, y) as a fraction of a turn in [0, 1].
float turn(float x, float y) {
    // atan2 returns angles in [-pi, pi], so the lower half is shifted by a turn: (0, -1) gives -pi
    // / 2, then 0.75.
    float phi = std::atan2(y, x);
    if (phi < 0.0f) phi += 2.0f * pi;
    return phi / (2.0f * pi);
}

} // namespace

TEST(Warp, WorkedValues) {
    expect_near(ConcentricSampleDisk({0.5f, 0.5f}), {0.0f, 0.0f}, 0.0f, "disk centre");
    expect_near(ConcentricSampleDisk({1.0f, 0.5f}), {1.0f, 0.0f}, 1e-6f, "disk +x");
    expect_near(ConcentricSampleDisk({0.5f, 1.0f}), {0.0f, 1.0f}, 1e-6f, "disk +y");
    expect_near(ConcentricSampleDisk({0.75f, 0.5f}), {0.5f, 0.0f}, 1e-6f, "disk half");
    // The square's corner maps to (-1, -1) before the warp and ends on the unit circle at 225
    // degrees, not outside it.
    expect_near(ConcentricSampleDisk({0.0f, 0.0f}), {-0.70710678f, -0.70710678f}, 1e-6f, "disk corner");
    expect_near(CosineSampleHemisphere({0.0f, 0.3f}), {0.0f, 0.0f, 1.0f}, 0.0f, "cosine pole");
    expect_near(UniformSampleHemisphere({0.0f, 0.0f}), {1.0f, 0.0f, 0.0f}, 0.0f, "uniform horizon");
    expect_near(UniformSampleSphere({0.0f, 0.6f}), {0.0f, 0.0f, 1.0f}, 0.0f, "sphere +z pole");
    expect_near(UniformSampleSphere({1.0f, 0.6f}), {0.0f, 0.0f, -1.0f}, 0.0f, "sphere -z pole");
    expect_near(UniformSampleSphere({0.5f, 0.0f}), {1.0f, 0.0f, 0.0f}, 1e-6f, "sphere +x");
    expect_near(UniformSampleSphere({0.5f, 0.25f}), {0.0f, 1.0f, 0.0f}, 1e-6f, "sphere +y");
    expect_near(UniformSampleSphere({0.5f, 0.5f}), {-1.0f, 0.0f, 0.0f}, 1e-6f, "sphere -x");
    // Outside [0, 1] the radius clamps to 0: no NaN, not of unit length.
    expect_near(UniformSampleSphere({1.5f, 0.3f}), {0.0f, 0.0f, -2.0f}, 0.0f, "sphere beyond the pole");
    expect_near(UniformSampleTriangle({0.0f, 0.7f}), {1.0f, 0.0f}, 0.0f, "triangle vertex 0");
    expect_near(UniformSampleTriangle({1.0f, 0.0f}), {0.0f, 0.0f}, 0.0f, "triangle vertex 2");
    expect_near(UniformSampleTriangle({1.0f, 1.0f}), {0.0f, 1.0f}, 0.0f, "triangle vertex 1");

    struct Dir { float3 d; float2 uv; };
    // The first coordinate is the azimuth from +x toward +z in turns, the second rises from 0 at
    // -y to 1 at +y. At the poles the azimuth is arbitrary and 0 is expected.
    const Dir dirs[] = {{{1, 0, 0}, {0.0f, 0.5f}},  {{0, 0, 1}, {0.25f, 0.5f}}, {{-1, 0, 0}, {0.5f, 0.5f}},
                        {{0, 0, -1}, {0.75f, 0.5f}}, {{0, 1, 0}, {0.0f, 1.0f}},  {{0, -1, 0}, {0.0f, 0.0f}}};
    for (const Dir &c : dirs) {
        expect_near(WorldDir2Cylinder(c.d), c.uv, 1e-6f, "to square");
        expect_near(Cylinder2WorldDir(c.uv), c.d, 1e-6f, "from square");
    }
}

TEST(Warp, PowerHeuristicWeighsAndTreatsHugeDensitiesAsDeltas) {
    struct Case { float f, g, w; };
    // The weight is f^2 / (f^2 + g^2), as 9 / (9 + 16) = 0.36. When both densities are huge the
    // first one wins with 1 rather than 0.5, and two zeros give 0 instead of 0 / 0.
    const Case cases[] = {{1, 1, 0.5f}, {3, 4, 0.36f}, {2e7f, 5, 1}, {5, 2e7f, 0}, {2e7f, 2e7f, 1}, {0, 0, 0}, {2, 0, 1}};
    for (const Case &c : cases) EXPECT_NEAR(PowerHeuristic(c.f, c.g), c.w, 1e-6f) << c.f << ", " << c.g;
    // The two weights of a pair of finite densities add up to 1.
    EXPECT_NEAR(PowerHeuristic(0.3f, 1.7f) + PowerHeuristic(1.7f, 0.3f), 1.0f, 1e-6f);
}

TEST(Warp, WarpsHaveTheirTargetDensities) {
    // Equally likely bins: the disk in (r^2, azimuth); the cosine hemisphere
    // in (z^2, azimuth); the uniform hemisphere in (z, azimuth); the triangle
    // in (1 - (1 - b0)^2, b1 / (1 - b0)); the sphere in ((y + 1) / 2, azimuth).
    expect_density("disk", 16 * 16, [](float2 u) {
        const float2 p = ConcentricSampleDisk(u);
        return bin2(dot(p, p), turn(p.x, p.y), 16, 16);
    });
    expect_density("cosine hemisphere", 16 * 16, [](float2 u) {
        const float3 d = CosineSampleHemisphere(u);
        // A direction that is not of unit length is reported as outside the domain, so it fails
        // the test even if its bin would fit.
        if (std::abs(length(d) - 1.0f) > 1e-5f) return -1;
        return bin2(d.z * d.z, turn(d.x, d.y), 16, 16);
    });
    expect_density("uniform hemisphere", 16 * 16, [](float2 u) {
        const float3 d = UniformSampleHemisphere(u);
        if (std::abs(length(d) - 1.0f) > 1e-5f) return -1;
        return bin2(d.z, turn(d.x, d.y), 16, 16);
    });
    expect_density("uniform sphere", 16 * 16, [](float2 u) {
        const float3 d = UniformSampleSphere(u);
        if (std::abs(length(d) - 1.0f) > 1e-5f) return -1;
        return bin2((d.z + 1.0f) * 0.5f, turn(d.x, d.y), 16, 16);
    });
    expect_density("triangle", 16 * 16, [](float2 u) {
        const float2 b = UniformSampleTriangle(u);
        if (b.x < 0.0f || b.y < 0.0f || b.x + b.y > 1.0f + 1e-6f) return -1;
        // For a given b0, b1 is uniform in [0, 1 - b0], so dividing by that width makes it uniform
        // in [0, 1]; at the vertex the width is 0 and the division is skipped. For b0 = 0.5 the
        // first coordinate is 0.75, the share of the area with a smaller b0.
        const float rest = 1.0f - b.x;
        return bin2(1.0f - rest * rest, rest > 0.0f ? b.y / rest : 0.0f, 16, 16);
    });
    expect_density("direction square", 16 * 16, [](float2 u) {
        const float3 d = Cylinder2WorldDir(u);
        if (std::abs(length(d) - 1.0f) > 1e-5f) return -1;
        // The axis of this mapping is y, so the height comes from y and the azimuth from x and z.
        return bin2((d.y + 1.0f) * 0.5f, turn(d.x, d.z), 16, 16);
    });
}

TEST(Warp, DirectionSquareRoundTrips) {
    Uniform rng{7};
    for (int i = 0; i < 10000; ++i) {
        // The second coordinate stays off 0 and 1, the poles, where rounding in x and z swings the
        // azimuth widely.
        const float2 uv{rng.next(), 0.001f + 0.998f * rng.next()};
        const float2 back = WorldDir2Cylinder(Cylinder2WorldDir(uv));
        const float du = std::abs(back.x - uv.x);
        // The azimuth wraps: 0.999999 and 0.000001 differ by 0.999998 as numbers but by only 2e-6
        // of a turn.
        EXPECT_LT(std::min(du, 1.0f - du), 2e-5f) << uv.x << ", " << uv.y;
        EXPECT_NEAR(back.y, uv.y, 2e-5f) << uv.x << ", " << uv.y;
    }
}
