// The pixel filter's width as a host's API may set it, by filter type, under
// every integrator: whatever the width, the picture is what the camera sees.
// The camera faces a wall of emission 0.5 far wider than any filter reaches,
// so every camera sample that leaves its pixel soundly reads 0.5 exactly,
// and every occlusion ray of the "ao" AOV escapes (1): a width whose offsets
// are not numbers (the Gaussian's at width 0, every filter's at 1e30 before
// the width was brought into range) renders 0 there, a sample thrown past
// the wall less than 0.5. Width 0 (of either sign) is a point at the pixel's
// centre for every type; 1e30, -2.5 and not a number come in through the API
// as the command line refuses them, and render at 1000, 2.5 and 1.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace orvane::test {
namespace {

// One render of 8 x 8 pixels at 4 samples: the wall in every pixel, every
// occlusion ray escaped.
void ExpectTheWall(INTEGRATOR_TYPE integrator, FILM_FILTER_TYPE type, float width) {
    MegaKernelRender render{integrator};
    render.Settings().filterType = type;
    render.Settings().filterSizeFloat = width;
    render.Settings().depth = 1;
    // No caustic casters: a photon pass need not emit a million.
    render.Settings().setInt("photonsPerPass", 1024);
    render.AddMaterial("glow", SurfaceSpec{float3{0.0f}, float3{0.5f}});
    // A box filter of width 1000 on 8 pixels sees 62.5 film widths off the
    // axis: the wall reaches 80 times farther.
    constexpr float kReach = 1e4f;
    render.AddQuad("wall",
                   {float3{-kReach, -kReach, 2.0f}, float3{kReach, -kReach, 2.0f}, float3{kReach, kReach, 2.0f},
                    float3{-kReach, kReach, 2.0f}},
                   float3{0.0f, 0.0f, -1.0f}, "glow");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    const bool aux = integrator != INTEGRATOR_GI_CACHING; // GI caching makes no "ao"
    ASSERT_TRUE(render.Render(8, 8, 4, aux ? std::vector<std::string>{"ao"} : std::vector<std::string>{}));
    for (const float4 &p : render.Download("beauty"))
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c], 0.5f, 1e-5f) << "beauty, channel " << c;
    if (aux) {
        for (const float4 &p : render.Download("ao")) ASSERT_NEAR(p.x, 1.0f, 1e-5f) << "ao";
    }
}

class FilterWidthUnderEveryIntegrator : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

TEST_P(FilterWidthUnderEveryIntegrator, EveryWidthRendersTheWallTheCameraFaces) {
    const float widths[] = {0.0f, -0.0f, 1e-6f, 1.0f, 1000.0f, 1e30f, -2.5f, std::numeric_limits<float>::quiet_NaN()};
    for (const FILM_FILTER_TYPE type : {FILM_FILTER_BOX, FILM_FILTER_GAUSSIAN, FILM_FILTER_MITCHELL_NETRAVALI})
        for (const float width : widths) {
            SCOPED_TRACE(testing::Message() << IntegratorName(GetParam()) << ", filter " << type << ", width " << width);
            ExpectTheWall(GetParam(), type, width);
        }
}

INSTANTIATE_TEST_SUITE_P(Integrators, FilterWidthUnderEveryIntegrator,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                           INTEGRATOR_GI_CACHING),
                         [](const ::testing::TestParamInfo<INTEGRATOR_TYPE> &info) {
                             return std::string{IntegratorName(info.param)};
                         });

} // namespace
} // namespace orvane::test
