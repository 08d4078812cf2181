// A volume light's sample carries its material's emission at the sampled
// point, and next-event estimation from it falls off as 1/d^2: a small
// emissive ball of emission E and volume V seen from distance d gives a mean
// radiance over density of E V / d^2.

#include "Integrator/Internal/LightSampler/Lights/VolumeLight.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/LightTableEntry.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

// Emission E inside the ball of radius 0.5 around the box centre (in
// normalized box coordinates), 0 outside; checks the shading record.
class BallEmission final : public VolumeLightEmission {
public:
    float3 Emission(const VolumeInstance &volume, const ShaderGlobals &sg) const override {
        EXPECT_EQ(sg.instanceIndex, volume.resourceIdx);
        EXPECT_EQ(sg.primitiveIndex, volume.materialIdx);
        EXPECT_TRUE(all(sg.position == sg.objectPosition));
        const float3 q = sg.objectPosition - float3{0.5f};
        return compute::dot(q, q) < 0.25f ? float3{3.0f, 2.0f, 1.0f} + float3{sg.objectPosition.x, 0.0f, 0.0f}
                                           : float3{0.0f};
    }
};

// A box of side `side` centred at the origin, its mixture 64 lobes on a
// 4 x 4 x 4 grid of the unit cube.
LightTableEntry SmallBox(float side) {
    LightTableEntry e;
    e.type = LIGHT_VOLUME;
    e.volume.transform[0] = compute::float4{side, 0, 0, 0};
    e.volume.transform[1] = compute::float4{0, side, 0, 0};
    e.volume.transform[2] = compute::float4{0, 0, side, 0};
    e.volume.materialIdx = 3u | kVolumeHasDensityGrid;
    e.volume.resourceIdx = 5u;
    e.shapeData.assign(kVolumeLightFloats, 0.0f);
    for (uint32_t i = 0; i < kVolumeLightLobes; ++i) {
        e.shapeData[4 * i] = (0.5f + static_cast<float>(i % 4)) / 4.0f;
        e.shapeData[4 * i + 1] = (0.5f + static_cast<float>((i / 4) % 4)) / 4.0f;
        e.shapeData[4 * i + 2] = (0.5f + static_cast<float>(i / 16)) / 4.0f;
        e.shapeData[4 * i + 3] = 0.15f;
        e.shapeData[256 + i] = 1.0f / kVolumeLightLobes;
    }
    return e;
}

TEST(VolumeLight, SampleCarriesTheMaterialsEmissionAtItsPoint) {
    const LightTableEntry e = SmallBox(0.5f);
    const BallEmission emission;
    LightShapeContext context;
    context.volumeEmission = &emission;
    ShaderGlobals globals;
    globals.position = float3{0.0f, 0.0f, 5.0f};
    int inside = 0;
    for (int k = 0; k < 400; ++k) {
        LightSample s;
        SamplerState unused{LCGGenerator{1, {}}};
        VolumeLightShape::Sample(e, context, s, globals, float2{0.5f, (k + 0.5f) / 400.0f}, unused);
        if (!(s.pdf > 0.0f)) continue;
        // The normalized point back from the world point.
        const float3 P = globals.position + s.direction * s.distance;
        const float3 p = P / 0.5f + float3{0.5f};
        const float3 q = p - float3{0.5f};
        if (compute::dot(q, q) < 0.24f) {
            ++inside;
            EXPECT_NEAR(s.radiance.x, 3.0f + p.x, 1e-4f);
            EXPECT_EQ(s.radiance.y, 2.0f);
        } else if (compute::dot(q, q) > 0.26f) {
            EXPECT_EQ(s.radiance.x + s.radiance.y + s.radiance.z, 0.0f);
        }
    }
    EXPECT_GT(inside, 100);

    // Without the volume code's emission a volume light emits nothing.
    LightSample s;
    SamplerState unused{LCGGenerator{1, {}}};
    VolumeLightShape::Sample(e, LightShapeContext{}, s, globals, float2{0.5f, 0.5f}, unused);
    EXPECT_EQ(s.radiance.x + s.radiance.y + s.radiance.z, 0.0f);
}

TEST(VolumeLight, NextEventEstimateFallsOffAsTheSquaredDistance) {
    const float side = 0.5f;
    const LightTableEntry e = SmallBox(side);
    const BallEmission emission;
    LightShapeContext context;
    context.volumeEmission = &emission;
    // The green channel: E = 2 over the ball of radius side / 2.
    const float EV = 2.0f * 4.0f / 3.0f * 3.14159265f * std::pow(0.5f * side, 3.0f);
    for (const float d : {4.0f, 8.0f}) {
        ShaderGlobals globals;
        globals.position = float3{0.0f, 0.0f, d};
        const int n = 40000;
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            LightSample s;
            SamplerState unused{LCGGenerator{1, {}}};
            // Stratified seeds of the light's private stream.
            VolumeLightShape::Sample(e, context, s, globals, float2{0.5f, (k + 0.5f) / n}, unused);
            if (s.pdf > 0.0f) sum += s.radiance.y / s.pdf;
        }
        EXPECT_NEAR(sum / n * d * d, EV, 0.03 * EV) << "distance " << d;
    }
}

} // namespace
} // namespace orvane
