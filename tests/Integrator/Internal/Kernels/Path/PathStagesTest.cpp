// The mega-kernel built to split its time into stages: it renders what the
// plain kernel renders, every stage of a lit scene's paths takes time, and the
// stages never count more time than the kernel's threads had.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/MegaKernel.h"
#include "Integrator/Internal/Kernels/Path/PathStages.h"
#include "Internal/InKernelProfiler.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>
#include <orvane/compute/Tasks.h>

#include <chrono>

namespace orvane::test {
namespace {

// A diffuse box lit by a rect light under its ceiling, with an emissive floor
// patch and an open side the camera looks through: camera rays, bounces,
// shadow rays, misses and emission all happen.
void BuildLitBox(MegaKernelRender &render) {
    render.Settings().depth = 4;
    render.AddMaterial("wall", {float3{0.6f, 0.5f, 0.4f}, float3{0.0f}, 1.0f});
    render.AddMaterial("glow", {float3{0.2f}, float3{0.5f, 0.2f, 0.1f}, 1.0f});
    render.AddClosedBox("wall", "glow");
    render.AddRectLight("light", float3{0.0f, 0.9f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.8f,
                        0.8f, float3{4.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 2.4f);
}

struct FactoryScope {
    explicit FactoryScope(IntegratorImpl::MegaKernelFactory factory) {
        IntegratorImpl::OverrideMegaKernelFactory(std::move(factory));
    }
    ~FactoryScope() { IntegratorImpl::OverrideMegaKernelFactory(nullptr); }
};

TEST(MegaKernelStages, TheSplitKernelRendersThePlainImageAndTimesEveryStage) {
    constexpr uint32_t side = 24, spp = 32;
    std::vector<float4> plain;
    {
        MegaKernelRender render;
        BuildLitBox(render);
        ASSERT_TRUE(render.Render(side, side, spp));
        plain = render.Download("beauty");
    }

    MegaKernelRender render;
    BuildLitBox(render);
    auto &device = *static_cast<compute::Device *>(RenderCore::GetDevice());
    InKernelClockBasedProfiler stages(device);
    bool split = false;
    const FactoryScope scope{[&](const IntegratorImpl &integrator, compute::Device &d, const DeviceResource *resource,
                                 const IntegratorOptions &options) {
        split = true;
        return CreateStageProfiledMegaKernel(integrator, d, resource, options, stages);
    }};
    compute::Stream stream = device.create_stream();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(render.Render(side, side, spp));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(split);
    const std::vector<float4> timed = render.Download("beauty");

    // The split changes no draw and no arithmetic of the path: the images
    // agree pixel by pixel within their noise.
    ExpectPairedImagesAgree(plain, timed);

    const auto results = stages.TakeResults(stream);
    ASSERT_EQ(results.size(), static_cast<size_t>(PathStage::Count));
    double sum = 0.0;
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].first, PathStageNames()[i]);
        EXPECT_GT(results[i].second, 0.0) << results[i].first << " took no time";
        sum += results[i].second;
    }
    // Each thread's stages lie inside the render's wall time, so all of them
    // together within the wall time of every worker (with room for the clock
    // rate's measurement).
    EXPECT_LE(sum, 1.05 * wall * compute::thread_limit());
}

} // namespace
} // namespace orvane::test
