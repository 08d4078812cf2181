// The probe grid: which cell a point claims, and the lookup's renormalised
// trilinear weighting of claimed probes, which must never read outside the
// grid.

#include "Integrator/Internal/Integrators/AurenRT/ProbeGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

TEST(ProbeGrid, PointsClaimTheNearestGridPointInsideTheGrid) {
    const ProbeGrid unit = ProbeGrid::FromBox(float3{-1.0f}, float3{1.0f});
    const ProbeGrid flat = ProbeGrid::FromBox(float3{-1.0f, 0.0f, -1.0f}, float3{1.0f, 0.0f, 1.0f});
    struct Case {
        const char *name;
        const ProbeGrid &grid;
        float3 p;
        uint32_t cell;
    };
    const Case cases[] = {
        {"lower corner", unit, float3{-1.0f}, 0u},
        {"upper corner", unit, float3{1.0f}, 32767u},
        {"centre rounds to the nearer grid point", unit, float3{0.0f}, 16u + 32u * 16u + 1024u * 16u},
        {"one grid step along x", unit, float3{-1.0f + 2.0f / 31.0f, -1.0f, -1.0f}, 1u},
        {"below the box clamps to 0", unit, float3{-5.0f}, 0u},
        {"above the box clamps to 31", unit, float3{5.0f, -1.0f, -1.0f}, 31u},
        {"a flat box has finite cells", flat, float3{1.0f, 0.0f, -1.0f}, 31u},
        {"NaN falls to cell 0", unit, float3{std::numeric_limits<float>::quiet_NaN()}, 0u},
    };
    for (const Case &c : cases) EXPECT_EQ(c.grid.CellIndex(c.p), c.cell) << c.name;
}

// Probe records whose lobe k is a constant lobe of amplitude `value`
// (sharpness 0, colour 1): its inner product with any lobe is then `value`
// times the lobe's integral, which the tests compare against.
void SetConstantProbe(std::vector<float> &params, uint32_t probe, float value) {
    float *p = params.data() + size_t{probe} * PROBE_PARAMETER_COUNT;
    for (uint32_t k = 0; k < SG_LOBE_COUNT; ++k) {
        float *lobe = p + k * SG_PARAMETERS_PER_LOBE;
        lobe[0] = lobe[1] = 0.0f;
        lobe[2] = lobe[3] = lobe[4] = 1.0f;
        lobe[5] = 0.0f;
        lobe[6] = k == 0 ? std::sqrt(value) : 0.0f;
    }
}

struct LookupFixture {
    // Twice the grid: the upper half stands for memory past the buffers,
    // claimed and holding NaN, so that any read there shows in the result.
    std::vector<uint32_t> claims = std::vector<uint32_t>(2 * PROBE_COUNT, 0u);
    std::vector<float> params = std::vector<float>(size_t{2} * PROBE_COUNT * PROBE_PARAMETER_COUNT, 0.0f);
    ProbeGrid grid = ProbeGrid::FromBox(float3{0.0f}, float3{31.0f}); // one unit per grid step
    SphericalGaussian D, S;
    LookupFixture() {
        for (uint32_t i = PROBE_COUNT; i < 2 * PROBE_COUNT; ++i) claims[i] = 1u;
        for (size_t i = size_t{PROBE_COUNT} * PROBE_PARAMETER_COUNT; i < params.size(); ++i)
            params[i] = std::numeric_limits<float>::quiet_NaN();
        D.axis = float3{0, 1, 0};
        D.lambda = 2.133f;
        D.alpha = 1.17f;
        D.color = float3{1.0f};
        S.axis = float3{0, 0, 1};
        S.lambda = 8.0f;
        S.alpha = 2.0f;
        S.color = float3{1.0f};
    }
    void Claim(uint32_t x, uint32_t y, uint32_t z, float value) {
        const uint32_t k = x + 32u * y + 1024u * z;
        claims[k] = 1u;
        SetConstantProbe(params, k, value);
    }
    // Diffuse term in units of the constant lobe's product with D.
    float Diffuse(const float3 &p) const {
        float3 d{0.0f}, s{0.0f};
        LookupProbeLighting(grid, claims.data(), params.data(), p, D, S, d, s);
        SphericalGaussian unit;
        unit.axis = float3{0, 1, 0};
        unit.color = float3{1.0f};
        unit.alpha = 1.0f;
        return d.x / SGInnerProduct(D, unit).x;
    }
};

TEST(ProbeGrid, LookupRenormalisesOverTheClaimedCorners) {
    struct Case {
        const char *name;
        std::vector<std::array<uint32_t, 3>> claimed;
        std::vector<float> values;
        float3 p;
        float expected;
    };
    const Case cases[] = {
        {"no claimed corner gives zero", {}, {}, float3{3.3f, 4.6f, 5.1f}, 0.0f},
        {"a lone claimed corner counts unscaled", {{3, 4, 5}}, {2.0f}, float3{3.3f, 4.6f, 5.1f}, 2.0f},
        {"a point on a claimed grid point takes that probe", {{3, 4, 5}, {4, 4, 5}}, {2.0f, 6.0f},
         float3{4.0f, 4.0f, 5.0f}, 6.0f},
        {"two corners blend by their weights", {{3, 4, 5}, {4, 4, 5}}, {2.0f, 6.0f}, float3{3.25f, 4.0f, 5.0f},
         0.75f * 2.0f + 0.25f * 6.0f},
    };
    for (const Case &c : cases) {
        LookupFixture f;
        for (size_t i = 0; i < c.claimed.size(); ++i)
            f.Claim(c.claimed[i][0], c.claimed[i][1], c.claimed[i][2], c.values[i]);
        EXPECT_NEAR(f.Diffuse(c.p), c.expected, 1e-4f) << c.name;
    }
}

TEST(ProbeGrid, LookupOnTheUpperFacesAndOutsideStaysInTheGrid) {
    LookupFixture f;
    for (uint32_t z = 0; z < 32; ++z)
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) f.Claim(x, y, z, 1.0f);
    const float3 points[] = {float3{31.0f}, float3{31.0f, 0.0f, 0.0f}, float3{0.0f, 31.0f, 12.5f},
                             float3{12.5f, 3.0f, 31.0f}, float3{40.0f}, float3{-3.0f, 50.0f, 7.0f}};
    for (const float3 &p : points) {
        const float d = f.Diffuse(p);
        EXPECT_TRUE(std::isfinite(d)) << p.x << "," << p.y << "," << p.z;
        EXPECT_NEAR(d, 1.0f, 1e-4f) << p.x << "," << p.y << "," << p.z;
    }
}

} // namespace
} // namespace orvane
