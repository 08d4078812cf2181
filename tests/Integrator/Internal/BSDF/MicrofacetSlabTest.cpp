// The microfacet slab: the metallic Fresnel term of its conductor bottom,
// and where its walk leaves the surface.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/BSDF/MicrofacetSlab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

SurfaceClosure SlabClosure(float metalness, float roughness) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.metalnessTransmissionSheen = float3{metalness, 0.0f, 0.0f};
    c.specularRoughness = roughness;
    c.extraRoughness = roughness;
    c.specularIOR = 1.5f;
    c.baseColor = float3{0.9f, 0.6f, 0.3f};
    c.specularColor = float3{0.95f, 0.8f, 0.5f};
    return c;
}

} // namespace

// At normal incidence the metallic Fresnel term is the reflectivity whatever
// the edge tint, at grazing incidence 1; channels are independent.
TEST(MicrofacetSlab, MetalFresnelIsTheReflectivityAtNormalIncidence) {
    struct Case {
        float3 r, g;
    } cases[] = {{{0.9f, 0.6f, 0.3f}, {0.95f, 0.8f, 0.5f}},
                 {{0.04f, 0.5f, 0.99f}, {0.1f, 0.5f, 0.9f}},
                 {{0.5f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.5f}}};
    for (const Case &c : cases) {
        const float3 f = SlabMetalFresnel(1.0f, c.r, c.g);
        const float3 grazing = SlabMetalFresnel(0.0f, c.r, c.g);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(f[k], c.r[k], 2e-4f) << "channel " << k;
            EXPECT_NEAR(grazing[k], 1.0f, 1e-6f) << "channel " << k;
        }
    }
}

// The returned origin is the shading point moved by the walk's lateral travel
// (none of its height) plus 1e-4 along the returned direction. With every
// interface nearly smooth and no metal the walk stays in the plane of
// incidence, and whatever leaves upwards does so in the mirror direction
// with weight 1.
TEST(MicrofacetSlab, TheOriginCarriesTheLateralTravel) {
    const std::shared_ptr<BSDF> slab = CreateBSDF(BSDF_MICROFACET_SLAB);
    ASSERT_TRUE(dynamic_cast<const MicrofacetSlab *>(slab.get()));
    struct Case {
        float theta, metalness, roughness;
    } cases[] = {{60.0f, 0.0f, 0.0f}, {45.0f, 1.0f, 0.3f}, {20.0f, 0.5f, 0.7f}};
    uint32_t seed = 9;
    for (const Case &c : cases) {
        const std::string what = "at " + std::to_string(c.theta) + ", metalness " + std::to_string(c.metalness) +
                                 ", roughness " + std::to_string(c.roughness);
        const float3 wo = LocalDirection(c.theta, 25.0f);
        ShaderGlobals sg = MakeShadingPoint(wo);
        sg.position = float3{1.0f, -2.0f, 0.5f};
        const SurfaceClosure closure = SlabClosure(c.metalness, c.roughness);
        SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
        seed += 2;
        double lateral = 0.0;
        int reflected = 0;
        for (int i = 0; i < 4000; ++i) {
            SubsurfaceProfile profile;
            const SurfaceSample s = slab->SampleClosure(sampler, second, wo, &closure, &sg, profile, false);
            ASSERT_TRUE(s.delta && s.position_moved) << what;
            ASSERT_EQ(s.pdf, 1.0f) << what;
            ASSERT_NEAR(length(s.wi), 1.0f, 1e-5f) << what;
            const float3 travel = s.new_position - sg.position - s.wi * 1e-4f;
            ASSERT_NEAR(travel.z, 0.0f, 1e-6f) << what;
            lateral += length(travel);
            for (int k = 0; k < 3; ++k) {
                ASSERT_LE(s.diffuse_value[k], 1.0f) << what;
            }
            if (c.roughness == 0.0f && s.wi.z > 0.0f) {
                ++reflected;
                ASSERT_NEAR(s.wi.x, -wo.x, 1e-3f) << what;
                ASSERT_NEAR(s.wi.z, wo.z, 1e-3f) << what;
                ASSERT_EQ(s.diffuse_value.x, 1.0f) << what;
            }
            if (c.roughness == 0.0f) {
                ASSERT_NEAR(travel.x * wo.y - travel.y * wo.x, 0.0f, 1e-5f) << what;
            }
        }
        EXPECT_GT(lateral, 0.0) << what << ": the walk moves across the surface";
        if (c.roughness == 0.0f) {
            EXPECT_GT(reflected, 0) << what;
        }
        const SurfaceEvaluation e = slab->EvaluateClosure(&closure, wo, wo, SubsurfaceProfile{}, &sg);
        EXPECT_EQ(e.pdf, 0.0f);
    }
}

// At the top of the visible range (u1 at the masking term G1) the slope
// sampler's quadratic degenerates; every u1 there still gives a finite unit
// normal, so no walk turns NaN (the white furnace once found one in about a
// million samples), and the slope stays next to the slopes of the draws
// beside it.
TEST(MicrofacetSlab, VisibleNormalsStayFiniteAtTheTopOfTheRange) {
    for (float theta : {0.106849f, 0.5f, 1.2f}) {
        const float c = std::cos(theta);
        const float g1 = c / (0.5f * (c + 1.0f));
        float u1 = g1;
        for (int i = 0; i < 16; ++i) u1 = std::nextafter(u1, 0.0f);
        const float2 before = SlabSampleGGXSlope(theta, u1, 0.8185f);
        for (int i = 0; i < 32 && u1 < 1.0f; ++i, u1 = std::nextafter(u1, 1.0f)) {
            const float2 s = SlabSampleGGXSlope(theta, u1, 0.8185f);
            ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << theta << " " << u1;
            EXPECT_NEAR(s.x, before.x, 0.15f) << theta << " " << u1;
            const float3 w{std::sin(theta), 0.0f, std::cos(theta)};
            const float3 m = SlabSampleVisibleNormal(w, 0.09f, u1, 0.8185f);
            ASSERT_NEAR(length(m), 1.0f, 1e-5f) << theta << " " << u1;
        }
    }
    // u1 = 0 is the other end (A = -1).
    const float2 s = SlabSampleGGXSlope(0.5f, 0.0f, 0.3f);
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
}

// Views in or just above the surface plane start or turn the walk
// horizontal, where its travel to the next height would divide by the
// direction's height: every walk still ends with a finite unit direction, a
// finite origin and a weight within [0, 1].
TEST(MicrofacetSlab, GrazingWalksEndFinite) {
    const MicrofacetSlab slab;
    const float heights[] = {0.0f, 1e-7f, 1e-4f, -1e-7f};
    uint32_t seed = 41;
    for (float metalness : {0.0f, 1.0f})
        for (float roughness : {0.0f, 0.5f, 1.0f})
            for (float z : heights) {
                const float3 wo = normalize(float3{std::sqrt(1.0f - z * z), 0.0f, z});
                const ShaderGlobals sg = MakeShadingPoint(wo);
                const SurfaceClosure closure = SlabClosure(metalness, roughness);
                SamplerState sampler = MakeSampler(seed), second = MakeSampler(seed + 1);
                seed += 2;
                const std::string what = "metalness " + std::to_string(metalness) + ", roughness " +
                                         std::to_string(roughness) + ", view height " + std::to_string(z);
                for (int i = 0; i < 2000; ++i) {
                    SubsurfaceProfile profile;
                    const SurfaceSample s = slab.SampleClosure(sampler, second, wo, &closure, &sg, profile, false);
                    ASSERT_NEAR(length(s.wi), 1.0f, 1e-5f) << what;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_TRUE(std::isfinite(s.new_position[k])) << what;
                        ASSERT_GE(s.diffuse_value[k], 0.0f) << what;
                        ASSERT_LE(s.diffuse_value[k], 1.0f) << what;
                    }
                }
            }
}
