// The learned cameras (area-ReSTIR, progressive) change how camera samples
// are drawn, never what a pixel estimates: in whole renders of a sharp edge
// (a bright card beside a lit wall and the sky, which the area-ReSTIR target
// scores 0) their block means agree with the thin-lens camera's, the pinhole
// without depth of field and the thin lens with it, within the noise of
// independent renders. The progressive camera learns its lens sampling from
// the first pass on (the card is bright and out of focus); its estimate is
// the thin lens's at every pass, and a pixel's counted attempts (rejected
// learned lens points count as samples of value 0) make it a ratio of sums,
// whose bias falls as 1 / samples: at 4 samples per pixel and batch, over 16
// pixels a block, it is far below the noise. Without depth of field both learned cameras are the
// thin-lens camera.

#include "Integrator/Internal/Support/RenderAgreement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A card of radiance 20 over the world's x > 0 at depth 2, a grey wall lit
// by the sky over the lower half of the view at depth 6, and the sky of
// radiance 0.5 above it; the camera looks along +z, with depth of field
// focused at 5 through a lens of radius 0.5 when `dof`.
void Edge(MegaKernelRender &render, const char *camera, bool dof) {
    render.Settings().depth = 2;
    if (*camera) render.Settings().setString("CameraType", camera);
    render.AddMaterial("glow", {float3{0.0f}, float3{20.0f}, 1.0f});
    render.AddMaterial("grey", {float3{0.5f}, float3{0.0f}, 1.0f});
    render.AddQuad("card", {float3{0.0f, -4.0f, 2.0f}, float3{4.0f, -4.0f, 2.0f}, float3{4.0f, 4.0f, 2.0f},
                            float3{0.0f, 4.0f, 2.0f}},
                   float3{0.0f, 0.0f, -1.0f}, "glow");
    render.AddQuad("wall", {float3{-8.0f, -8.0f, 6.0f}, float3{8.0f, -8.0f, 6.0f}, float3{8.0f, 0.0f, 6.0f},
                            float3{-8.0f, 0.0f, 6.0f}},
                   float3{0.0f, 0.0f, -1.0f}, "grey");
    render.AddDomeLight("sky", float3{0.5f});
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    render.SceneCamera().depthOfField = dof ? 1u : 0u;
    render.SceneCamera().fstop = 1.0f;
    render.SceneCamera().focusDistance = 5.0f;
}

struct LearnedCase {
    const char *camera;
    bool dof;
    INTEGRATOR_TYPE integrator;
};

std::string NameOf(const LearnedCase &c) {
    return std::string{c.camera} + (c.dof ? "DepthOfField" : "Pinhole") +
           (c.integrator == INTEGRATOR_WAVEFRONT ? "Wavefront" : "MegaKernel");
}

void PrintTo(const LearnedCase &c, std::ostream *os) { *os << NameOf(c); }

class LearnedCameras : public ::testing::TestWithParam<LearnedCase> {};

TEST_P(LearnedCameras, ConvergeToTheThinLensImage) {
    const LearnedCase c = GetParam();
    // Batches of one render each: the area-ReSTIR camera's own draws are
    // seeded by the pass index alone, so separate renders would repeat them.
    constexpr uint32_t kSide = 16, kBlock = 4, kSamples = 4, kBatches = 16;
    const RenderSetup learned = MakeSetup(
        c.integrator, [c](MegaKernelRender &render) { Edge(render, c.camera, c.dof); }, kSide, kSamples);
    const RenderSetup thin = MakeSetup(
        c.integrator, [c](MegaKernelRender &render) { Edge(render, "", c.dof); }, kSide, kSamples);
    const BlockSeries reference = RenderBatchSeries(thin, kBlock, kBatches);
    const BlockSeries blocks = RenderBatchSeries(learned, kBlock, kBatches);
    ExpectBlockSeriesAgree(reference, blocks, NameOf(c));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, LearnedCameras,
    ::testing::Values(LearnedCase{"AreaRestir", false, INTEGRATOR_MEGA_KERNEL},
                      LearnedCase{"AreaRestir", true, INTEGRATOR_MEGA_KERNEL},
                      LearnedCase{"Progressive", false, INTEGRATOR_MEGA_KERNEL},
                      LearnedCase{"Progressive", true, INTEGRATOR_MEGA_KERNEL},
                      LearnedCase{"Progressive", true, INTEGRATOR_WAVEFRONT},
                      LearnedCase{"AreaRestir", true, INTEGRATOR_WAVEFRONT}),
    [](const auto &info) { return NameOf(info.param); });

} // namespace
} // namespace orvane::test
