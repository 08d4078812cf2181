// The four-lane arithmetic of a triangle hit gives, bit for bit, what the
// compute:: vector expressions it stands for give, on random triangles,
// barycentrics and transforms of every scale, tiny and degenerate ones
// included.

#include "Integrator/Internal/Kernels/Hit/TriangleGeometry.h"

#include <orvane/compute/Ray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float3x3;

// The shading record's arithmetic as plain vector expressions.
TriangleGeometry Expected(const float3 &p0, const float3 &p1, const float3 &p2, float2 bary, const float3x3 &m3,
                          const float3 &t) {
    // The largest component by magnitude, used both to test for a vanishing cross product and to
    // scale it.
    const auto maxAbs = [](const float3 &v) { return std::max(std::abs(v.x), std::max(std::abs(v.y), std::abs(v.z))); };
    TriangleGeometry g;
    // The result is compared bit for bit, so the order of the additions matters here: regrouping
    // the three products could change the last bit. The first corner gets the remaining weight, 1
    // - x - y.
    g.local = p0 * (1.0f - bary.x - bary.y) + p1 * bary.x + p2 * bary.y;
    g.position = m3 * g.local + t;
    float3 ng = compute::cross(p1 - p0, p2 - p0);
    // Below 1e-8 the cross product is taken again from the edges that meet at p1. The
    // sub-threshold case gets here: edges of at most 1e-6 give components of at most about 2e-12.
    if (maxAbs(ng) < 1e-8f) ng = compute::cross(p0 - p1, p2 - p1);
    // Scaling by the largest component first keeps the squared length of a tiny normal from
    // underflowing inside normalize.
    g.ng = compute::normalize(ng / maxAbs(ng));
    return g;
}

// Stricter than ==: 0 and -0 differ, while NaNs with equal bits match. Only x, y and z are
// compared.
bool SameBits(const float3 &a, const float3 &b) {
    return std::memcmp(&a.x, &b.x, 3 * sizeof(float)) == 0;
}

struct Case {
    const char *name;
    float scale;      // of the triangle's corners
    float edge;       // of its edges around the first corner
    bool degenerate;  // the third corner on the line of the first two
};

class TriangleGeometryTest : public ::testing::TestWithParam<Case> {};

TEST_P(TriangleGeometryTest, LanesMatchTheVectorExpressionsBitForBit) {
    const Case c = GetParam();
    // A fixed seed gives each parameter set the same sequence on each run, so a reported case
    // number can be reproduced.
    std::mt19937 rng(1234u);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), unit(0.0f, 1.0f);
    const auto random3 = [&](float s) { return float3{u(rng), u(rng), u(rng)} * s; };
    for (int i = 0; i < 4000; ++i) {
        const float3 p0 = random3(c.scale);
        const float3 p1 = p0 + random3(c.edge);
        // A point on the segment from p0 to p1 makes the two edges parallel, so the cross product
        // is nothing but rounding residue.
        const float3 p2 = c.degenerate ? p0 + (p1 - p0) * unit(rng) : p0 + random3(c.edge);
        float2 bary{unit(rng), unit(rng)};
        // Folds the unit square onto the triangle so that no weight is negative: (0.8, 0.6)
        // becomes (0.2, 0.4).
        if (bary.x + bary.y > 1.0f) bary = float2{1.0f - bary.x, 1.0f - bary.y};
        compute::float4x4 m;
        // The fourth lane is filled with noise that must not leak into the results.
        for (int k = 0; k < 3; ++k) m[k] = compute::float4{random3(i % 3 == 0 ? 1.0f : 40.0f), u(rng)};
        m[3] = compute::float4{random3(100.0f), 1.0f};
        const float3x3 m3 = compute::make_float3x3(m);
        const float3 t = m[3].xyz();

        const TriangleGeometry got = EvaluateTriangleGeometry(p0, p1, p2, bary, m);
        const TriangleGeometry want = Expected(p0, p1, p2, bary, m3, t);
        ASSERT_TRUE(SameBits(got.local, want.local)) << c.name << " case " << i;
        ASSERT_TRUE(SameBits(got.position, want.position)) << c.name << " case " << i;
        ASSERT_TRUE(SameBits(got.ng, want.ng)) << c.name << " case " << i;
        const float3 n = random3(1.0f);
        ASSERT_TRUE(SameBits(TransformNormalized(m3, n), compute::normalize(m3 * n))) << c.name << " case " << i;
        const compute::CommittedHit hit{0u, 0u, bary, compute::HitType::surface, 1.0f};
        ASSERT_TRUE(SameBits(InterpolateVertices(bary, p0, p1, p2), hit.interpolate(p0, p1, p2))) << c.name << " case " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Triangles, TriangleGeometryTest,
                         ::testing::Values(Case{"unit", 1.0f, 1.0f, false}, Case{"scene", 500.0f, 50.0f, false},
                                           Case{"tiny", 1.0f, 1e-5f, false}, Case{"sub-threshold", 1e-3f, 1e-6f, false},
                                           Case{"degenerate", 10.0f, 1.0f, true}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so sub-threshold becomes sub_threshold.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace orvane
