#include "Internal/Utility/Onb.h"
#include "Internal/Utility/SamplingStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// The frames a table of normals (and hints) gives: the worked frames of the
// one-argument form, the tie |n.x| = |n.z| (else branch), the two-argument
// form, and hints that carry no direction across n (zero, parallel, NaN),
// which fall back to the one-argument frame instead of NaN axes. Every frame
// round-trips and has its construction's handedness.
TEST(Onb, FramesOfATableOfNormalsAndHints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float r = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char *what;
        float3 n;
        bool hinted;
        float3 hint;
        float3 tangent, binormal;
        float handedness; // cross(tangent, binormal) = handedness * n
    } cases[] = {
        {"z", {0, 0, 1}, false, {}, {-1, 0, 0}, {0, -1, 0}, 1},
        {"x", {1, 0, 0}, false, {}, {0, 0, -1}, {0, 1, 0}, 1},
        {"y", {0, 1, 0}, false, {}, {-1, 0, 0}, {0, 0, 1}, 1},
        {"tie", {r, r, r}, false, {}, float3{-2 * r, r, r} * (1.0f / std::sqrt(2.0f)),
         float3{0, -1, 1} * (1.0f / std::sqrt(2.0f)), 1},
        {"hint x", {0, 0, 1}, true, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, -1},
        {"oblique hint", {0, 0, 1}, true, {1, 1, 5}, float3{-1, -1, 0} * (1.0f / std::sqrt(2.0f)),
         float3{-1, 1, 0} * (1.0f / std::sqrt(2.0f)), -1},
        {"zero hint", {0, 0, 1}, true, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}, 1},
        {"parallel hint", {0, 1, 0}, true, {0, -3, 0}, {-1, 0, 0}, {0, 0, 1}, 1},
        {"NaN hint", {1, 0, 0}, true, {nan, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1},
    };
    const float3 vs[] = {{1, 0, 0}, {0, 0, 1}, {0.3f, -1.2f, 2.0f}};
    for (const Case &c : cases) {
        Onb f;
        if (c.hinted) f.Construct(c.n, c.hint);
        else f.Construct(c.n);
        expect_near(f.normal, c.n, 0.0f, c.what);
        expect_near(f.tangent, c.tangent, 1e-6f, c.what);
        expect_near(f.binormal, c.binormal, 1e-6f, c.what);
        expect_near(cross(f.tangent, f.binormal), c.handedness * c.n, 1e-6f, c.what);
        for (const float3 &v : vs) expect_near(f.GetInverseTransform(f.GetTransform(v)), v, 1e-5f, c.what);
        expect_near(f.GetInverseTransform(float3{0, 0, 1}), c.n, 0.0f, c.what);
        EXPECT_FLOAT_EQ(f.GetTransform(c.n).z, dot(c.n, c.n)) << c.what;
    }
}
