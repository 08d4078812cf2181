#pragma once
// Shared checks of the layered BSDF tests: a sampler, a shading point, and
// the statistical checks (sampling against evaluation, value/pdf agreement,
// white furnace) run on any BSDF and transformed closure, a source of
// random node parameters, and bit-for-bit comparisons of two routes' results.

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/Sampler/PCG32Generator.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace orvane::bsdf::testing {

inline SamplerState MakeSampler(uint32_t seed) {
    return SamplerState{PCG32Generator{PCG32Generator::Seed(compute::uint2{seed, 17u}, seed * 7u + 1u), {}}};
}

// A front-facing hit on the z = 0 plane, viewed from wo.
inline ShaderGlobals MakeShadingPoint(const float3 &wo, uint32_t instance = 3) {
    ShaderGlobals sg;
    sg.normal = float3{0, 0, 1};
    sg.geometricNormal = float3{0, 0, 1};
    sg.tangent = float3{1, 0, 0};
    sg.rayDirection = -wo;
    sg.instanceIndex = instance;
    return sg;
}

// Chi-square of the sampled directions against the evaluated pdf. Delta
// samples and samples under the surface that evaluation does not cover
// (refraction, walk entries, reflection samples below the horizon) count as
// lost mass: the density then integrates to the valid fraction. With
// coverBelow, diffuse transmissions (event 3) under the surface are binned.
inline ChiSquareResult SampleAgainstEvaluation(const BSDF &bsdf, const SurfaceClosure &c, const ShaderGlobals &sg,
                                               const float3 &wo, bool coverBelow, int n, uint32_t seed) {
    SamplerState sampler = MakeSampler(seed);
    SamplerState second = MakeSampler(seed + 1);
    auto sample = [&](const float2 &, float3 &w) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, second, wo, &c, &sg, profile, false);
        w = s.wi;
        if (!(s.pdf > 0.0f) || s.delta) return false;
        const bool under = dot(s.wi, c.normal) < 0.0f || dot(s.wi, sg.normal) < 0.0f;
        return !under || (coverBelow && s.diffuse_event == 3);
    };
    auto pdf = [&](const float3 &wi) {
        SubsurfaceProfile profile;
        return static_cast<double>(bsdf.EvaluateClosure(&c, wi, wo, profile, &sg).pdf);
    };
    return ChiSquareTest(sample, pdf, n, seed);
}

// For every sampled direction that evaluation covers (a reflection above both
// normals, not a delta), the sample's value and pdf equal the evaluation's.
inline void ExpectSamplesMatchEvaluation(const BSDF &bsdf, const SurfaceClosure &c, const ShaderGlobals &sg,
                                         const float3 &wo, int n, uint32_t seed, const std::string &what) {
    SamplerState sampler = MakeSampler(seed);
    int compared = 0;
    for (int i = 0; i < n; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, wo, &c, &sg, profile, false);
        if (!(s.pdf > 0.0f) || s.delta || s.glossy_event == 3 || s.diffuse_event >= 3) continue;
        if (dot(s.wi, c.normal) <= 1e-3f || dot(s.wi, sg.normal) <= 1e-3f) continue;
        SubsurfaceProfile fresh;
        const SurfaceEvaluation e = bsdf.EvaluateClosure(&c, s.wi, wo, fresh, &sg);
        ++compared;
        ASSERT_NEAR(e.pdf, s.pdf, 2e-3f * s.pdf + 1e-6f) << what << " sample " << i;
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(e.diffuse_value[k], s.diffuse_value[k], 2e-3f * std::abs(s.diffuse_value[k]) + 1e-6f)
                << what << " diffuse " << k << " sample " << i;
            ASSERT_NEAR(e.glossy_value[k], s.glossy_value[k], 2e-3f * std::abs(s.glossy_value[k]) + 1e-6f)
                << what << " glossy " << k << " sample " << i;
        }
    }
    EXPECT_GT(compared, n / 4) << what;
}

struct Furnace {
    float3 mean{0.0f};
    float3 standardError{0.0f};
};

// Mean of (diffuse + glossy value) / pdf over n samples: the fraction of
// light from wo that the closure scatters anywhere.
inline Furnace WhiteFurnace(const BSDF &bsdf, const SurfaceClosure &c, const ShaderGlobals &sg, const float3 &wo,
                            int n, uint32_t seed) {
    SamplerState sampler = MakeSampler(seed);
    double sum[3] = {0, 0, 0}, sum2[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        SubsurfaceProfile profile;
        const SurfaceSample s = bsdf.SampleClosure(sampler, sampler, wo, &c, &sg, profile, false);
        if (!(s.pdf > 0.0f)) continue;
        for (int k = 0; k < 3; ++k) {
            const double w = (s.diffuse_value[k] + s.glossy_value[k]) / s.pdf;
            sum[k] += w;
            sum2[k] += w * w;
        }
    }
    Furnace f;
    for (int k = 0; k < 3; ++k) {
        const double m = sum[k] / n;
        f.mean[k] = static_cast<float>(m);
        f.standardError[k] = static_cast<float>(std::sqrt(std::max(0.0, sum2[k] / n - m * m) / n));
    }
    return f;
}

// Node parameters drawn so that every lobe is sometimes absent, sometimes
// present, sometimes smooth: zeros and ones come up often, as in scenes.
struct ClosureDraw {
    std::mt19937 engine;
    explicit ClosureDraw(uint32_t seed) : engine{test::ShiftedSeed(seed)} {} // moved by the seed sweep

    float Uniform(float lo = 0.0f, float hi = 1.0f) {
        return std::uniform_real_distribution<float>{lo, hi}(engine);
    }
    // 0 or 1 with probability 1/4 each, otherwise uniform in [0, 1].
    float Amount() {
        const float r = Uniform();
        if (r < 0.25f) return 0.0f;
        if (r < 0.5f) return 1.0f;
        return Uniform();
    }
    float3 Color() { return float3{Amount(), Amount(), Amount()}; }
    float3 Direction() {
        std::normal_distribution<float> n;
        return normalize(float3{n(engine), n(engine), n(engine)});
    }

    // A shading frame of any orientation, seen from either side (mostly
    // from the front): the shading point and, in wo, the view direction.
    ShaderGlobals ShadingPoint(uint32_t instance, float3 &wo) {
        const float3 n = Direction();
        wo = Direction();
        if (Uniform() < 0.8f && dot(wo, n) < 0.0f) wo = -wo;
        ShaderGlobals sg = MakeShadingPoint(wo, instance);
        sg.normal = n;
        sg.geometricNormal = n;
        sg.tangent = Uniform() < 0.1f ? n : Direction(); // a hint along n has no direction
        sg.backFacing = dot(wo, n) < 0.0f;
        return sg;
    }

    SurfaceClosure Parameters(const float3 &shadingNormal) {
        SurfaceClosure c;
        c.weight = 1.0f;
        // Half the closures keep the shading normal (no bump), the rest tilt it.
        c.normal = Uniform() < 0.5f ? shadingNormal : normalize(shadingNormal + 0.4f * Direction());
        c.baseColor = Color();
        c.diffuseRoughness = Amount();
        c.specularBaseSubsurface = float3{Amount(), Amount(), Uniform() < 0.7f ? 0.0f : Amount()};
        c.metalnessTransmissionSheen = float3{Amount(), Uniform() < 0.6f ? 0.0f : Amount(), Amount()};
        c.specularColor = Color();
        c.specularRoughness = Uniform() < 0.15f ? 0.0f : Amount();
        c.specularIOR = Uniform(1.0f, 2.5f);
        c.specularAnisotropy = Uniform() < 0.7f ? 0.0f : Uniform(-1.0f, 1.0f);
        c.specularRotation = Uniform() < 0.7f ? 0.0f : Uniform();
        c.transmissionColor = Color();
        c.transmissionDepth = Uniform() < 0.7f ? 0.0f : Uniform(0.1f, 3.0f);
        c.transmissionScatter = Uniform() < 0.7f ? float3{0.0f} : Color();
        c.extraRoughness = Uniform() < 0.5f ? 0.0f : Amount();
        c.subsurfaceColor = Color();
        c.subsurfaceRadius = float3{Uniform(0.1f, 2.0f), Uniform(0.1f, 2.0f), Uniform(0.1f, 2.0f)};
        c.subsurfaceAnisotropy = Uniform() < 0.7f ? 0.0f : Uniform(-0.9f, 0.9f);
        c.sheenColor = Color();
        c.sheenRoughness = Amount();
        c.coat = Uniform() < 0.5f ? 0.0f : Amount();
        c.coatRoughness = Amount();
        c.solid = Uniform() < 0.7f;
        return c;
    }

    SubsurfaceProfile Profile(uint32_t instance) {
        SubsurfaceProfile p;
        const float r = Uniform();
        if (r < 0.5f) return p; // outside every interior
        p.active = true;
        p.mode = Uniform() < 0.5f ? 0u : 1u;
        p.instance = r < 0.85f ? instance : instance + 1u; // ours or another instance's
        p.sigma_t = float3{0.5f, 1.0f, 2.0f};
        p.albedo = float3{0.9f};
        return p;
    }
};

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

inline ::testing::AssertionResult SameBits(const float3 &a, const float3 &b) {
    for (int k = 0; k < 3; ++k)
        if (Bits(a[k]) != Bits(b[k]))
            return ::testing::AssertionFailure() << "component " << k << ": " << a[k] << " against " << b[k];
    return ::testing::AssertionSuccess();
}

// Filled with a NaN pattern, so that a member a call leaves unwritten shows.
template <typename T> T Poisoned() {
    T t;
    std::memset(static_cast<void *>(&t), 0xFF, sizeof(T));
    return t;
}

inline void ExpectSameEvaluation(const SurfaceEvaluation &a, const SurfaceEvaluation &b, const std::string &what) {
    EXPECT_TRUE(SameBits(a.diffuse_value, b.diffuse_value)) << what << " evaluation diffuse value";
    EXPECT_TRUE(SameBits(a.glossy_value, b.glossy_value)) << what << " evaluation glossy value";
    EXPECT_EQ(a.diffuse_event, b.diffuse_event) << what;
    EXPECT_EQ(a.glossy_event, b.glossy_event) << what;
    EXPECT_EQ(Bits(a.pdf), Bits(b.pdf)) << what << " evaluation pdf " << a.pdf << " against " << b.pdf;
}

inline void ExpectSameSample(const SurfaceSample &a, const SurfaceSample &b, const std::string &what) {
    EXPECT_TRUE(SameBits(a.diffuse_value, b.diffuse_value)) << what << " sample diffuse value";
    EXPECT_TRUE(SameBits(a.glossy_value, b.glossy_value)) << what << " sample glossy value";
    EXPECT_EQ(a.diffuse_event, b.diffuse_event) << what;
    EXPECT_EQ(a.glossy_event, b.glossy_event) << what;
    EXPECT_TRUE(SameBits(a.wi, b.wi)) << what << " sample direction";
    EXPECT_EQ(Bits(a.pdf), Bits(b.pdf)) << what << " sample pdf " << a.pdf << " against " << b.pdf;
    EXPECT_EQ(a.delta, b.delta) << what;
    EXPECT_TRUE(SameBits(a.new_position, b.new_position)) << what << " new position";
    EXPECT_EQ(a.position_moved, b.position_moved) << what;
    EXPECT_EQ(a.unevaluated, b.unevaluated) << what;
}

inline void ExpectSameProfile(const SubsurfaceProfile &a, const SubsurfaceProfile &b, const std::string &what) {
    EXPECT_TRUE(SameBits(a.sigma_t, b.sigma_t)) << what << " profile extinction";
    EXPECT_TRUE(SameBits(a.albedo, b.albedo)) << what << " profile albedo";
    EXPECT_EQ(Bits(a.anisotropy), Bits(b.anisotropy)) << what;
    EXPECT_EQ(a.active, b.active) << what;
    EXPECT_EQ(a.mode, b.mode) << what;
    EXPECT_EQ(a.instance, b.instance) << what;
}

} // namespace orvane::bsdf::testing
