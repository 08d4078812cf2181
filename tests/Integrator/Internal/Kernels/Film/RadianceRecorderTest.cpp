// The firefly clamps of radiance recording.

#include "Integrator/Internal/Kernels/Film/RadianceRecorder.h"
#include "Integrator/IntegratorOptions.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

using compute::float3;

constexpr float kNever = std::numeric_limits<float>::infinity();

struct ClampCase {
    float directClamp, indirectClamp;
    bool indirect;
    float3 a, b;
    float expectedScale;
    // The path's density ratio (a guided path's; PathState::densityRatio).
    float densityRatio = 1.0f;
};

class RadianceClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(RadianceClamp, ScalesBothTermsByOneFactor) {
    const ClampCase c = GetParam();
    DeviceResource resource;
    RenderSettings settings;
    settings.directClamp = c.directClamp;
    settings.indirectClamp = c.indirectClamp;
    const RadianceRecorder recorder{&resource, IntegratorOptions::From(settings)};
    const float3 sum = recorder.Record(0.5f, 0u, c.a, c.b, c.indirect, 1.0f, 1u, 2u, 0u, true, c.densityRatio);
    const float3 expected = (c.a + c.b) * c.expectedScale;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i], expected[i], 1e-5f * std::abs(expected[i]) + 1e-7f) << i;
}

// (10, 40, 160)-ish mixes of luminance 40: 0.21 r + 0.71 g + 0.08 b.
INSTANTIATE_TEST_SUITE_P(
    Cases, RadianceClamp,
    ::testing::Values(
        // An indirect contribution of luminance 40 under indirectClamp 10 is scaled by 0.25 ...
        ClampCase{0.0f, 10.0f, true, float3{40.0f, 0.0f, 0.0f}, float3{0.0f, 40.0f, 40.0f}, 0.25f},
        // ... a direct one passes unchanged without a direct clamp ...
        ClampCase{0.0f, 10.0f, false, float3{40.0f, 0.0f, 0.0f}, float3{0.0f, 40.0f, 40.0f}, 1.0f},
        // ... and is scaled by the direct clamp when one is set.
        ClampCase{20.0f, 10.0f, false, float3{40.0f, 0.0f, 0.0f}, float3{0.0f, 40.0f, 40.0f}, 0.5f},
        // Below the clamp, and negative luminance, nothing changes.
        ClampCase{0.0f, 10.0f, true, float3{5.0f}, float3{0.0f}, 1.0f},
        ClampCase{1.0f, 1.0f, false, float3{-50.0f}, float3{0.0f}, 1.0f},
        // A clamp of 0 or below is off.
        ClampCase{-1.0f, 0.0f, true, float3{1000.0f}, float3{1000.0f}, 1.0f},
        // A guided path is held to what BSDF sampling would have weighed it:
        // luminance 40 at a ratio of 1/4 is 10, not above the clamp; 5 at a
        // ratio of 4 is 20, halved; ...
        ClampCase{0.0f, 10.0f, true, float3{40.0f, 0.0f, 0.0f}, float3{0.0f, 40.0f, 40.0f}, 1.0f, 0.25f},
        ClampCase{0.0f, 10.0f, true, float3{5.0f}, float3{0.0f}, 0.5f, 4.0f},
        ClampCase{10.0f, 0.0f, false, float3{5.0f}, float3{0.0f}, 0.5f, 4.0f},
        // ... the direct clamp likewise; a path that BSDF sampling never
        // draws keeps nothing under a clamp, and no NaN where it carried
        // nothing; without a clamp the ratio does nothing.
        ClampCase{0.0f, 10.0f, true, float3{1e-3f}, float3{0.0f}, 0.0f, kNever},
        ClampCase{0.0f, 10.0f, true, float3{0.0f}, float3{0.0f}, 1.0f, kNever},
        ClampCase{0.0f, 0.0f, true, float3{5.0f}, float3{0.0f}, 1.0f, kNever}));

} // namespace
} // namespace orvane
