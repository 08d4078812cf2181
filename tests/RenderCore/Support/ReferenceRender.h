#pragma once
// The reference side of the host plug-ins' end-to-end tests: a scene built
// through the core's own Scene API, rendered by a fresh render core with the
// mega-kernel at the given camera, size and sample count, optionally through
// a post-process graph. A plug-in test renders the same scene translated from
// its fake host and compares the two beauties with ExpectPairedImagesAgree:
// same size and framing, so their per-pixel difference is noise only.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "RenderCore/PostProcessor.h"
#include "Scene/Camera.h"

#include <functional>
#include <vector>

namespace orvane::test {

struct ReferenceRenderRequest {
    // Fills the scene (materials, meshes, lights) through the Scene API.
    std::function<void(MegaKernelRender &)> build;
    // The 208-byte camera block the plug-in hands its core.
    CameraParameters camera{};
    uint32_t width = 64;
    uint32_t height = 64;
    uint32_t samples = 64;
    // When set, the beauty is downloaded through this progressive
    // post-process graph (the render keeps no ownership).
    PostProcessor *postProcess = nullptr;
};

// The beauty (float4 per pixel, row 0 at the film's lower edge, as every
// core download); empty with a test failure when a stage fails.
inline std::vector<compute::float4> ReferenceRender(const ReferenceRenderRequest &request) {
    MegaKernelRender render;
    if (request.build) request.build(render);
    auto camera = std::make_shared<Camera>();
    static_cast<CameraParameters &>(*camera) = request.camera;
    camera->name = "reference_camera";
    {
        auto guard = render.GetScene().BeginEditing();
        render.GetScene().AddCamera(camera);
    }
    if (request.postProcess) render.core->SetProgressiveProcessor(request.postProcess);
    render.core->SetCamera(static_cast<const CameraParameters *>(camera.get()));
    render.core->SetAOVs({"beauty"});
    render.core->Resize(request.width, request.height);
    const BuildResult build = render.core->FullyRebuild();
    EXPECT_TRUE(build.success);
    if (!build.success) return {};
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) ready = render.core->IsSamplingReady(true);
    EXPECT_TRUE(ready);
    if (!ready) return {};
    render.core->Sample(request.samples, request.samples);
    EXPECT_EQ(render.core->AccumulatedSamples(), request.samples);
    std::vector<compute::float4> beauty = render.Download("beauty");
    if (request.postProcess) render.core->SetProgressiveProcessor(nullptr);
    return beauty;
}

} // namespace orvane::test
