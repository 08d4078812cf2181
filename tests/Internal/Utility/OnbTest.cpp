#include "Internal/Utility/Onb.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

using namespace orvane::compute;

namespace {
void expect_near(float3 a, float3 b, float eps, const char *what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}
} // namespace

TEST(Onb, StartsZeroed) {
    const Onb f{};
    expect_near(f.tangent, {0, 0, 0}, 0.0f, "tangent");
    expect_near(f.binormal, {0, 0, 0}, 0.0f, "binormal");
    expect_near(f.normal, {0, 0, 0}, 0.0f, "normal");
}

TEST(Onb, BothConstructionsAreOrthonormalWithTheirHandedness) {
    orvane::test::Uniform rng{3};
    for (int i = 0; i < 2000; ++i) {
        const float z = 2.0f * rng.next() - 1.0f, phi = 2.0f * pi * rng.next();
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float3 n{r * std::cos(phi), r * std::sin(phi), z};
        const float3 hint = normalize(float3{rng.next() - 0.5f, rng.next() - 0.5f, rng.next() - 0.5f});
        if (std::abs(dot(hint, n)) > 0.99f) continue;

        Onb a, b;
        a.Construct(n);
        b.Construct(n, hint);
        for (const Onb *f : {&a, &b}) {
            EXPECT_NEAR(length(f->tangent), 1.0f, 1e-5f);
            EXPECT_NEAR(length(f->binormal), 1.0f, 1e-5f);
            EXPECT_NEAR(dot(f->tangent, f->binormal), 0.0f, 1e-5f);
            EXPECT_NEAR(dot(f->tangent, f->normal), 0.0f, 1e-5f);
            EXPECT_NEAR(dot(f->binormal, f->normal), 0.0f, 1e-5f);
            // Frame coordinates round-trip.
            const float3 v{0.3f, -1.2f, 2.0f};
            expect_near(f->GetInverseTransform(f->GetTransform(v)), v, 1e-5f, "round trip");
        }
        // One normal: right-handed. Normal and hint: tangent along -hint, so
        // left-handed.
        expect_near(cross(a.tangent, a.binormal), n, 1e-5f, "right-handed");
        expect_near(cross(b.tangent, b.binormal), -n, 1e-5f, "left-handed");
        EXPECT_LT(dot(b.tangent, hint), 0.0f);
    }
}

TEST(Onb, WorkedFrames) {
    // The dome-light frame: normal up, hint -direction.
    Onb dome;
    dome.Construct(float3{0, 0, 1}, float3{-1, 0, 0});
    expect_near(dome.tangent, {1, 0, 0}, 1e-6f, "tangent");
    expect_near(dome.binormal, {0, -1, 0}, 1e-6f, "binormal");
    // |n.x| > |n.z| picks (-n.y, n.x, 0) as the binormal.
    Onb f;
    f.Construct(float3{1, 0, 0});
    expect_near(f.binormal, {0, 1, 0}, 1e-6f, "binormal from x");
    expect_near(f.tangent, {0, 0, -1}, 1e-6f, "tangent from x");
    // The two-argument form keeps the normal unnormalized.
    Onb g;
    g.Construct(float3{0, 0, 2}, float3{1, 0, 0});
    expect_near(g.normal, {0, 0, 2}, 0.0f, "normal kept");
    expect_near(g.GetInverseTransform({0, 0, 1}), {0, 0, 2}, 0.0f, "inverse transform");
}
