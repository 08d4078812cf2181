// The guided physical camera in whole renders of the mega-kernel: a sample
// the lens blocks adds neither radiance nor weight to its pixel, and the
// picture is oriented as the thin-lens camera's, with the camera's `up` as
// given and negated.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

TEST(GuidedPhysicalCameraRender, BlockedSamplesAddNeitherRadianceNorWeight) {
    // A uniform sky seen through a film back far wider than the lens: off
    // the axis most attempts are blocked, and some samples are blocked at
    // every attempt.
    MegaKernelRender render;
    render.Settings().setString("CameraType", "Physical");
    render.Settings().depth = 1;
    render.AddMaterial("black", {float3{0.0f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("behind", 100.0f, 0.1f, float3{0.0f, 0.0f, -1.0f}, "black"); // out of view
    render.AddDomeLight("sky", float3{0.5f});
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 80.0f);
    constexpr uint32_t side = 16, spp = 1;
    ASSERT_TRUE(render.Render(side, side, spp));
    const std::vector<float4> beauty = render.Download("beauty");
    const compute::Buffer<float> &weights = *render.core->GetDeviceResource()->film.pixelWeights;
    int blocked = 0, counted = 0;
    for (uint32_t i = 0; i < side * side; ++i) {
        const float w = weights.read(i);
        if (w == 0.0f) {
            ++blocked;
            EXPECT_EQ(beauty[i].x, 0.0f) << "pixel " << i;
        } else {
            ++counted;
            EXPECT_EQ(w, 1.0f) << "pixel " << i;
            EXPECT_NEAR(beauty[i].x, 0.5f, 1e-6f) << "pixel " << i;
        }
    }
    EXPECT_GT(blocked, 0);
    EXPECT_GT(counted, blocked);
}

// The brightness centroid of the picture, (0.5, 0.5) at its centre, in
// buffer order (x along the first axis, y along the rows).
float2 Centroid(const std::vector<float4> &pixels, uint32_t side) {
    double sum = 0.0, x = 0.0, y = 0.0;
    for (uint32_t r = 0; r < side; ++r)
        for (uint32_t c = 0; c < side; ++c) {
            const float4 &p = pixels[r * side + c];
            const double v = p.x + p.y + p.z;
            sum += v, x += v * (c + 0.5), y += v * (r + 0.5);
        }
    return float2{static_cast<float>(x / sum / side), static_cast<float>(y / sum / side)};
}

TEST(GuidedPhysicalCameraRender, PictureIsOrientedAsTheThinLensCamerasOne) {
    // A bright quad covering the quarter up and right of the view, about
    // five units in front of the lens, where the lens images it sharply.
    const struct Case {
        const char *camera;
        bool negatedUp;
    } cases[] = {{"", false}, {"Physical", false}, {"", true}, {"Physical", true}};
    for (const Case &c : cases) {
        MegaKernelRender render;
        if (*c.camera) render.Settings().setString("CameraType", c.camera);
        render.Settings().depth = 1;
        render.AddMaterial("glow", {float3{0.0f}, float3{4.0f}, 1.0f});
        render.AddQuad("quad", {float3{0.0f, 0.0f, -10.6f}, float3{3.0f, 0.0f, -10.6f}, float3{3.0f, 3.0f, -10.6f},
                                float3{0.0f, 3.0f, -10.6f}},
                       float3{0.0f, 0.0f, 1.0f}, "glow");
        render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
        if (c.negatedUp)
            for (float3 &up : render.SceneCamera().up) up = -up;
        LogCapture log;
        constexpr uint32_t side = 32;
        ASSERT_TRUE(render.Render(side, side, 16));
        const float2 centroid = Centroid(render.Download("beauty"), side);
        const std::string name = std::string(*c.camera ? c.camera : "thin lens") + (c.negatedUp ? ", up negated" : "");
        // Right of the view is the right of the picture; up is the row
        // direction the camera's up gives.
        EXPECT_GT(centroid.x, 0.55f) << name << ": x " << centroid.x;
        EXPECT_GT(c.negatedUp ? 1.0f - centroid.y : centroid.y, 0.55f) << name << ": y " << centroid.y;
        if (*c.camera) {
            EXPECT_NE(log.Text().find("gaussians: "), std::string::npos) << "the statistics pass ran";
        }
    }
}

} // namespace
} // namespace orvane::test
