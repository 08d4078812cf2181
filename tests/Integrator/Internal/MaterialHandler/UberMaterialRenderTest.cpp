// Renders through a render core with a table of 4 and of 130 materials, so
// that the per-material and the uber handler shade the same scene: a diffuse
// floor under a rect light, seen from below an occluder that the light must
// pass. The handlers agree; an opaque occluder leaves the floor in shadow and
// a half-opaque one lets half of the light through.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace orvane {
namespace {

using compute::float3;

// Mean red of the floor seen from below the occluder.
float FloorRadiance(int fillers, float occluderOpacity) {
    test::MegaKernelRender render;
    render.Settings().depth = 1;
    render.AddMaterial("floor", test::SurfaceSpec{float3{0.5f}, float3{0.0f}});
    render.AddMaterial("occluder", test::SurfaceSpec{float3{0.0f}, float3{0.0f}, occluderOpacity});
    for (int i = 0; i < fillers; ++i)
        render.AddMaterial("filler" + std::to_string(i), test::SurfaceSpec{float3{0.1f * (i % 10)}, float3{0.0f}});
    render.AddSquareZ("floor", 0.0f, 4.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
    render.AddSquareZ("occluder", 2.0f, 3.0f, float3{0.0f, 0.0f, 1.0f}, "occluder");
    render.AddRectLight("lamp", float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f,
                        1.0f, float3{4.0f});
    render.SetCamera(float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    std::ostringstream quiet; // the handlers' and the core's log lines
    std::streambuf *old = std::cout.rdbuf(quiet.rdbuf());
    const bool rendered = render.Render(6, 6, 64);
    std::cout.rdbuf(old);
    if (!rendered) return -1.0f;
    return test::MegaKernelRender::Mean(render.Download("beauty")).x;
}

TEST(UberMaterialRender, HandlersAgreeAndOpacityLightensShadows) {
    for (const int fillers : {2, 128}) {
        SCOPED_TRACE(fillers == 2 ? "per-material handler" : "uber handler");
        const float open = FloorRadiance(fillers, 0.0f);
        const float half = FloorRadiance(fillers, 0.5f);
        const float opaque = FloorRadiance(fillers, 1.0f);
        ASSERT_GT(open, 0.0f);
        EXPECT_LT(opaque, 0.02f * open);
        EXPECT_NEAR(half / open, 0.5f, 0.1f);
        static float reference = 0.0f;
        if (fillers == 2) reference = open;
        else EXPECT_NEAR(open / reference, 1.0f, 0.05f) << "the two handlers light the floor alike";
    }
}

} // namespace
} // namespace orvane
