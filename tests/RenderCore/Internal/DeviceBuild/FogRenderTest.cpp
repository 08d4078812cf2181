// The "fog" render setting as a user sees it, under every integrator: the
// scene is filled with a medium of extinction "fogDensity", so an emitter
// seen head-on at distance d through it keeps e^(-sigma d) of its radiance
// on camera rays that do not scatter (a scattered ray carries nothing at
// the depth chosen below); and fog switched off renders, bit for bit, what
// a render core that never had fog renders at the same seed, with no
// medium left on the device.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeInstance.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct FogCase {
    INTEGRATOR_TYPE integrator;
    float density;
    float phase;
};

std::string FogCaseName(const ::testing::TestParamInfo<FogCase> &info) {
    const FogCase &c = info.param;
    const std::string density = c.density > 1e3f ? "Opaque" : c.density < 0.01f ? "Thin" : "Dense";
    return std::string{IntegratorName(c.integrator)} + density + (c.phase != 0.0f ? "Forward" : "");
}

class FogTransmittance : public ::testing::TestWithParam<FogCase> {};

// The camera at the origin looks along +z at an emitter of radiance 1 at
// z = kDistance, which fills its narrow film (rays within 0.0025 rad of
// the axis: their chords are kDistance within 4e-6). Nothing else is in the
// scene, no light is sampled at a scatter point, and the depth ends a ray
// that scattered before its next hit is shaded: 1 for the path tracers,
// which shade a hit only below the limit, 0 for GI caching, which shades
// every hit of a camera ray and ends it at a scatter at depth 0. So a
// sample reads 1 when its camera ray reaches the emitter unscattered and 0
// otherwise.
TEST_P(FogTransmittance, AnEmitterSeenThroughTheFogKeepsItsTransmittance) {
    constexpr float kDistance = 2.0f;
    const FogCase c = GetParam();
    MegaKernelRender render{c.integrator};
    render.Settings().depth = c.integrator == INTEGRATOR_GI_CACHING ? 0 : 1;
    render.Settings().fog = true;
    render.Settings().fogDensity = c.density;
    render.Settings().fogPhase = c.phase;
    render.AddMaterial("lamp", {float3{0.0f}, float3{1.0f}});
    render.AddSquareZ("lamp", kDistance, 1.0f, float3{0.0f, 0.0f, -1.0f}, "lamp");
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.005f);
    const uint32_t side = 16, samples = static_cast<uint32_t>(DividedSamples(1024));
    ASSERT_TRUE(render.Render(side, side, samples));
    const double expected = std::exp(-static_cast<double>(c.density) * kDistance);
    // Each sample reads 1 or 0; 4 standard errors of 262,144 samples are 1 %
    // of e^-1.
    const double error = std::sqrt(expected * (1.0 - expected) / (double(side) * side * samples));
    const std::vector<float4> beauty = render.Download("beauty");
    double sum = 0.0;
    for (const float4 &p : beauty) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        sum += p.x;
    }
    EXPECT_NEAR(sum / double(beauty.size()), expected, 4.0 * error + 1e-4)
        << "density " << c.density << " at distance " << kDistance;
}

std::vector<FogCase> FogCases() {
    std::vector<FogCase> cases;
    for (INTEGRATOR_TYPE integrator :
         {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE, INTEGRATOR_GI_CACHING}) {
        // e^-1; a thin fog (0.998); 1e30, an opaque one, which must end its
        // walks rather than hang or give NaN.
        cases.push_back({integrator, 0.5f, 0.0f});
        cases.push_back({integrator, 1e-3f, 0.0f});
        cases.push_back({integrator, 1e30f, 0.0f});
    }
    // The phase reaches the medium, and a camera ray's chance to pass it
    // does not depend on it.
    cases.push_back({INTEGRATOR_MEGA_KERNEL, 0.5f, 0.9f});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Integrators, FogTransmittance, ::testing::ValuesIn(FogCases()), FogCaseName);

// A closed lit box with two blocks in it, 8 x 8 pixels at 4 samples.
void BuildBox(MegaKernelRender &render) {
    render.AddMaterial("wall", {float3{0.7f, 0.6f, 0.5f}});
    render.AddClosedBox("wall");
    render.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.6f, 0.6f, float3{8.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.5f);
}

std::vector<float4> RenderBox(MegaKernelRender &render, int seed) {
    render.Settings().setInt("seed", seed);
    EXPECT_TRUE(render.Render(8, 8, 4));
    return render.Download("beauty");
}

bool SameBits(const std::vector<float4> &a, const std::vector<float4> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

class FogSwitch : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

// Fog on changes the box (its light crosses a medium of 0.4 mean free paths
// a unit); switched off on the same render core, the picture is the one of
// a core that never had fog, bit for bit.
TEST_P(FogSwitch, FogOffRendersWhatARenderWithoutFogRenders) {
    const int seed = static_cast<int>(ShiftedSeed(106u));
    MegaKernelRender never{GetParam()};
    BuildBox(never);
    const std::vector<float4> plain = RenderBox(never, seed);

    MegaKernelRender render{GetParam()};
    BuildBox(render);
    render.Settings().fog = true;
    render.Settings().fogDensity = 0.4f;
    const std::vector<float4> fogged = RenderBox(render, seed);
    ASSERT_EQ(fogged.size(), plain.size());
    EXPECT_FALSE(SameBits(fogged, plain)) << "fog on: the box is seen through the fog";
    render.Settings().fog = false;
    EXPECT_TRUE(SameBits(RenderBox(render, seed), plain)) << "fog off";
    // Nothing of the fog stays on the device for the paths to walk.
    const DeviceGeometry &device = render.core->GetDeviceResource()->geometry;
    EXPECT_FALSE(device.volumeAccel || device.volumeInstances || device.volumePrimitive);
}

INSTANTIATE_TEST_SUITE_P(Integrators, FogSwitch,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                           INTEGRATOR_GI_CACHING),
                         [](const auto &info) { return std::string{IntegratorName(info.param)}; });

} // namespace
} // namespace orvane::test
