// The shading record fills what is read, seen in renders: a surface hit
// leaves out the uvs only where neither a material nor the path's own steps
// read them. A quad with uvs from 0 to 1 across it fills a pinhole camera's
// image; the uvs are affine across the image, so a box-filtered pixel reads
// the uv at its centre. A fill that left them out would give every pixel
// the same (0.5, 0.5).

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <orvane/compute/Tasks.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kImage = 16;
constexpr float kFilm = 0.5f, kHalf = 0.6f, kDistance = 2.0f;

// The quad at z = 0 facing +z with its material, seen from z = kDistance.
void AddUvQuad(MegaKernelRender &render, const std::string &material) {
    render.AddUvSquare("quad", kHalf, material);
    render.SetCamera(float3{0.0f, 0.0f, kDistance}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, kFilm);
}

// The uv of the quad under pixel (x, y)'s centre along one image axis, as
// the camera's axes run along the quad's or against them (`flipped`).
float PixelUv(uint32_t i, bool flipped) {
    const float f = (static_cast<float>(i) + 0.5f) / kImage * kFilm - 0.5f * kFilm;
    const float u = (f * kDistance + kHalf) / (2.0f * kHalf);
    return flipped ? 1.0f - u : u;
}

// Every pixel's (x, y) against the uv under its centre, within `tolerance`;
// the image's orientation is read from its first pixel.
void ExpectUvImage(const std::vector<float4> &image, float tolerance) {
    ASSERT_EQ(image.size(), size_t{kImage} * kImage);
    const bool flipX = std::abs(image[0].x - PixelUv(0, true)) < std::abs(image[0].x - PixelUv(0, false));
    const bool flipY = std::abs(image[0].y - PixelUv(0, true)) < std::abs(image[0].y - PixelUv(0, false));
    for (uint32_t y = 0; y < kImage; ++y)
        for (uint32_t x = 0; x < kImage; ++x) {
            const float4 &p = image[y * kImage + x];
            ASSERT_NEAR(p.x, PixelUv(x, flipX), tolerance) << "pixel " << x << ", " << y;
            ASSERT_NEAR(p.y, PixelUv(y, flipY), tolerance) << "pixel " << x << ", " << y;
        }
}

// A material whose emission is the hit's uv (the shader globals' type 0),
// nothing else: one bounce shows it. Under each integrator that runs the
// path's surface step.
TEST(RecordPartsRender, AGraphReadingTheUvSeesTheHitsUvUnderEveryIntegrator) {
    for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        SCOPED_TRACE(testing::Message() << "integrator " << integrator);
        MegaKernelRender render{integrator};
        render.Settings().depth = 1;
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("uv_glow");
        GraphNode *surface = material->CreateNode("standard_surface", "surface").get();
        GraphNode *globals = material->CreateNode("shader_globals", "uv").get();
        ASSERT_TRUE(surface && globals);
        surface->SetValue("base", 0.0f, false);
        surface->SetValue("specular", 0.0f, false);
        surface->SetValue("emission", 1.0f, false);
        globals->SetValue("type", 0, false);
        material->ConnectNodes("surface", "emission_color", "uv", "out");
        material->SetRoot("surface");
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(material));
        }
        AddUvQuad(render, "uv_glow");
        ASSERT_TRUE(render.Render(kImage, kImage, 16));
        // A pixel spans 1/19 of the uv range; 16 stratified samples of an
        // affine function read its centre's value within a few thousandths.
        ExpectUvImage(render.Download("beauty"), 0.01f);
    }
}

// The first hit's uv AOV is the path's own read: it is filled where the
// material (an emitter of constant colour) reads no uv.
TEST(RecordPartsRender, TheUvAOVIsFilledWhereNoMaterialReadsTheUv) {
    MegaKernelRender render;
    render.Settings().depth = 1;
    render.AddMaterial("glow", SurfaceSpec{float3{0.0f}, float3{1.0f}});
    AddUvQuad(render, "glow");
    ASSERT_TRUE(render.Render(kImage, kImage, 16, {"uv"}));
    ExpectUvImage(render.Download("uv"), 0.01f);
}

// The worker-thread limit for the scope of a render.
struct ThreadLimit {
    explicit ThreadLimit(int threads) { compute::set_thread_limit(threads); }
    ~ThreadLimit() { compute::set_thread_limit(0); }
    ThreadLimit(const ThreadLimit &) = delete;
    ThreadLimit &operator=(const ThreadLimit &) = delete;
};

// Leaving the uvs out changes nothing else a path computes: a lit lambert
// quad with uvs, under a rect light and a dome, several bounces, rendered
// with the uvs left out (nothing reads them) and with them filled (the uv
// AOV asks for them) gives the same beauty bit for bit, under each
// integrator that runs the path's surface step.
TEST(RecordPartsRender, LeavingTheUvsOutChangesNoPixel) {
    for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        SCOPED_TRACE(testing::Message() << "integrator " << integrator);
        std::vector<float4> images[2];
        for (int filled = 0; filled < 2; ++filled) {
            // One thread and a fixed seed: the light choice learns from its
            // shadow rays in the order threads trace them.
            const ThreadLimit oneThread{1};
            MegaKernelRender render{integrator};
            render.Settings().setInt("seed", static_cast<int>(ShiftedSeed(5u)));
            render.Settings().depth = 4;
            render.AddMaterial("grey", SurfaceSpec{float3{0.6f, 0.5f, 0.4f}});
            AddUvQuad(render, "grey");
            render.AddRectLight("lamp", float3{0.2f, 0.3f, 1.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                                0.4f, 0.3f, float3{4.0f, 3.0f, 2.0f});
            render.AddDomeLight("sky", float3{0.2f, 0.25f, 0.3f}, false);
            ASSERT_TRUE(render.Render(kImage, kImage, 8, filled ? std::vector<std::string>{"uv"}
                                                                : std::vector<std::string>{}));
            images[filled] = render.Download("beauty");
        }
        ASSERT_EQ(images[0].size(), size_t{kImage} * kImage);
        ASSERT_EQ(images[1].size(), images[0].size());
        double sum = 0.0;
        for (size_t i = 0; i < images[0].size(); ++i) {
            sum += images[0][i].x;
            ASSERT_EQ(std::memcmp(&images[0][i], &images[1][i], 3 * sizeof(float)), 0) << "pixel " << i;
        }
        EXPECT_GT(sum, 0.0) << "a lit image";
    }
}

} // namespace
} // namespace orvane::test
