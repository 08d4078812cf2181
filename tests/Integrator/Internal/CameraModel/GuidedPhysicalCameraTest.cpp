// The lens cameras (guided physical and plain lens-system): the centre ray
// and a blocked ray, the orientation of the picture against the thin-lens
// camera (also with `up` negated), the recording of finished paths into the
// grid, the statistics pass, the debug views, and a path's hooks run in
// separate kernels, as the wavefront integrator runs them.

#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"
#include "Integrator/Internal/CameraModel/CameraTestSupport.h"

#include "Integrator/Internal/IntegratorTestSupport.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Internal/Utility/CryptomatteHash.h"
#include "Internal/Utility/Fnv1aHash.h"
#include "Scene/Camera.h"

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;

compute::Device &Device() { return test::IntegratorTestDevice(); }

// A sampler whose every draw is output / 2^32: a PCG32 state that its own
// step maps back to itself. With rotation 0 (top five bits clear) the output
// is bits 27..58 of x ^ (x >> 18), solved for x from the top bit down; the
// increment x - x * multiplier makes x the next state again.
SamplerState ConstantDraws(uint32_t output) {
    uint64_t x = 0;
    for (int k = 58; k >= 27; --k) {
        const uint64_t want = (output >> (k - 27)) & 1u;
        const uint64_t above = k + 18 <= 58 ? (x >> (k + 18)) & 1u : 0u;
        x |= (want ^ above) << k;
    }
    PCG32Generator g{compute::ulong2{x, x - x * 0x5851F42D4C957F2Dull}, {}};
    return SamplerState{g};
}
constexpr uint32_t kHalf = 0x80000000u; // every draw 0.5: the centre of the aim disk
constexpr uint32_t kOne = 0xFFFFFFFFu;  // every draw 1.0: the rim of the aim disk, where the lens blocks

const Sampler &PathSampler() {
    static const auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &Device(), nullptr);
    return *gen;
}

using test::ExpectNear;

KernelCamera MakeCamera() {
    KernelCamera c = test::MakeFilmBackCamera(float3{1.0f, 2.0f, 3.0f});
    c.fstop = 2.0f;
    c.focusDistance = 5.0f;
    c.cropAperture = 1u;
    return c;
}

const uint2 kImage{3u, 2u}; // the film back's own aspect

TEST(LensCameras, CentreRayLeavesAlongTheAxisAndABlockedOneCountsNothing) {
    CameraPathState path;
    const KernelCamera cam = MakeCamera();
    GuidedPhysicalCamera guided{&Device(), kImage, nullptr};
    PhysicalCamera plain;
    for (PhysicalCamera *camera : {static_cast<PhysicalCamera *>(&guided), &plain}) {
        const std::string name = camera == &plain ? "lens-system camera" : "guided camera";
        SamplerState centre = ConstantDraws(kHalf);
        float3 o{0.0f}, d{0.0f};
        EXPECT_EQ(camera->GenerateCameraRay(0u, kImage, cam, centre, float2{0.5f, 0.5f}, o, d, path), 1.0f) << name;
        EXPECT_EQ(camera->AccumulationCoefficient(path), 1.0f) << name;
        ExpectNear(o, cam.position[0] + (cam.focusDistance + 0.643276f) * cam.forward[0], 2e-6f, name + " origin");
        ExpectNear(d, cam.forward[0], 1e-7f, name + " direction");
        // The form with a time is the same ray.
        SamplerState again = ConstantDraws(kHalf);
        float3 o2{0.0f}, d2{0.0f};
        EXPECT_EQ(camera->GenerateCameraRay(0u, kImage, cam, again, float2{0.5f, 0.5f}, o2, d2, 0.7f, path), 1.0f);
        ExpectNear(o2, o, 0.0f, name + " timed origin");

        // Aims at the rim: all attempts blocked, weight and coefficient 0.
        SamplerState rim = ConstantDraws(kOne);
        EXPECT_EQ(camera->GenerateCameraRay(0u, kImage, cam, rim, float2{1.0f, 0.5f}, o, d, path), 0.0f) << name;
        EXPECT_EQ(camera->AccumulationCoefficient(path), 0.0f) << name;
        EXPECT_NEAR(length(d), 1.0f, 1e-5f) << name;
    }
    // The guided camera hands back the film point when it is blocked.
    SamplerState rim = ConstantDraws(kOne);
    float3 o{0.0f}, d{0.0f};
    guided.GenerateCameraRay(0u, kImage, cam, rim, float2{1.0f, 0.5f}, o, d, path);
    ExpectNear(o, cam.position[0] - 0.018f * cam.right[0], 1e-7f, "film point");
}

// The mean ray of a film position, over many lens samples.
float3 MeanDirection(const CameraModel &camera, const KernelCamera &cam, const float2 &film) {
    CameraPathState path;
    float3 sum{0.0f};
    for (uint32_t k = 0; k < 400; ++k) {
        SamplerState s = PathSampler().init(uint2{3u, 5u}, k, 1u);
        float3 o{0.0f}, d{0.0f};
        if (camera.GenerateCameraRay(0u, kImage, cam, s, film, o, d, path) > 0.0f) sum = sum + d;
    }
    return normalize(sum);
}

TEST(LensCameras, PictureHasTheThinLensCamerasOrientation) {
    CameraPathState path;
    // A film back large against the lens, so that the rays spread well.
    KernelCamera cam = MakeCamera();
    cam.apertureSize = float2{3.0f, 2.0f};
    cam.focalLength = 5.0f;
    const ThinLensCamera thin;
    GuidedPhysicalCamera guided{&Device(), kImage, nullptr};
    PhysicalCamera plain;
    for (const bool negatedUp : {false, true}) {
        KernelCamera c = cam;
        if (negatedUp)
            for (float3 &up : c.up) up = -up;
        for (const float2 film : {float2{0.8f, 0.6f}, float2{0.4f, 0.85f}, float2{0.2f, 0.1f}, float2{0.9f, 0.3f}}) {
            SamplerState s = PathSampler().init(uint2{1u, 1u}, 0u, 1u);
            float3 o{0.0f}, reference{0.0f};
            thin.GenerateCameraRay(0u, kImage, c, s, film, o, reference, path);
            for (const CameraModel *camera : {static_cast<const CameraModel *>(&guided),
                                              static_cast<const CameraModel *>(&plain)}) {
                const float3 d = MeanDirection(*camera, c, film);
                const std::string what = std::string(negatedUp ? "up negated, " : "") + "film " +
                                         std::to_string(film.x) + ", " + std::to_string(film.y);
                EXPECT_GT(dot(d, c.right[0]) * dot(reference, c.right[0]), 0.0f) << what;
                EXPECT_GT(dot(d, c.up[0]) * dot(reference, c.up[0]), 0.0f) << what;
                EXPECT_GT(dot(d, c.forward[0]), 0.0f) << what;
            }
        }
    }
}

// ---- recording ----------------------------------------------------------------------

// One camera path: its ray, its surface events and its end.
void RunPath(const GuidedPhysicalCamera &camera, const KernelCamera &cam, uint32_t draws,
             const std::vector<float3> &hits, const float3 &radiance) {
    CameraPathState path;
    SamplerState s = ConstantDraws(draws);
    float3 o{0.0f}, d{0.0f};
    const float w = camera.GenerateCameraRay(1u, kImage, cam, s, float2{0.5f, 0.5f}, o, d, path);
    for (const float3 &p : hits) {
        ShaderGlobals sg;
        sg.position = p;
        camera.SurfaceEvent(sg, SurfaceClosure{}, path);
    }
    camera.InKernelFinalize(1u, cam, radiance * w, path);
}

TEST(GuidedPhysicalCamera, RecordsBrightPathsByTheirFirstHit) {
    const KernelCamera cam = MakeCamera();
    GuidedPhysicalCamera camera{&Device(), kImage, nullptr};
    compute::Stream stream = Device().create_stream();
    // A hit on the axis lands in the grid's centre cell; at the focus
    // distance its blur is 0, its footprint the film width over the focal
    // length times the distance, over 512.
    const float D = cam.focusDistance;
    const float3 onAxis = cam.position[0] + D * cam.forward[0];
    const float3 later = onAxis + float3{0.3f, 0.0f, 0.0f};
    const uint32_t centre = 256u + 256u * 512u;
    const struct Case {
        const char *name;
        uint32_t draws;
        std::vector<float3> hits;
        float3 radiance;
        bool recorded;
        float value;
    } cases[] = {
        {"value exactly 10", kHalf, {onAxis}, {30.0f, 0.0f, 0.0f}, false, 0.0f},
        {"value above 10", kHalf, {onAxis}, {10.5f, 10.5f, 10.5f}, true, 10.5f},
        {"value clamped to 200", kHalf, {onAxis, later}, {1000.0f, 1000.0f, 1000.0f}, true, 200.0f},
        {"no surface", kHalf, {}, {50.0f, 50.0f, 50.0f}, false, 0.0f},
        {"NaN radiance", kHalf, {onAxis}, {NAN, 50.0f, 50.0f}, false, 0.0f},
        {"blocked ray", kOne, {onAxis}, {50.0f, 50.0f, 50.0f}, false, 0.0f},
        {"first hit beside the film", kHalf, {onAxis + 100.0f * cam.right[0]}, {50.0f, 50.0f, 50.0f}, false, 0.0f},
    };
    for (const Case &c : cases) {
        camera.PostSampling(0u, &stream, &cam); // clears the grid
        RunPath(camera, cam, c.draws, c.hits, c.radiance);
        uint32_t total = 0;
        for (uint32_t i = 0; i < guided_camera::kCellCount; ++i) total += camera.RecordCounts().read(i);
        EXPECT_EQ(total, c.recorded ? 1u : 0u) << c.name;
        if (!c.recorded) continue;
        EXPECT_EQ(camera.RecordCounts().read(centre), 1u) << c.name;
        const DoFRecordP r = camera.DoFRecords().read(centre);
        EXPECT_EQ(r.accumulation.x, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(r.accumulation.y, c.value) << c.name;
        ExpectNear(float3{r.position.x, r.position.y, r.position.z}, onAxis, 1e-6f, c.name);
        EXPECT_FLOAT_EQ(r.position.w, 0.036f / 0.05f * D / 512.0f) << c.name;
    }
}

// ---- statistics pass --------------------------------------------------------------

TEST(GuidedPhysicalCamera, StatisticsPassBoundsBrightBlurredCells) {
    const KernelCamera cam = MakeCamera();
    GuidedPhysicalCamera camera{&Device(), kImage, nullptr};
    compute::Stream stream = Device().create_stream();
    EXPECT_EQ(camera.ComponentCount().read(0), 0u) << "defined before the first pass";
    camera.PostSampling(0u, &stream, &cam);

    struct Cell {
        const char *name;
        uint32_t x, y, count;
        float2 sums;   // blur, value
        float3 centre; // mean position
        float h;       // mean footprint
        int label;
    };
    const Cell cells[] = {
        {"candidate", 10, 10, 1, {0.02f, 25.0f}, {1.0f, 2.0f, -3.0f}, 0.25f, 1},
        {"value exactly 20", 100, 10, 1, {0.02f, 20.0f}, {0, 0, 0}, 0.1f, -1},
        {"blur exactly 0.01", 200, 10, 1, {0.01f, 25.0f}, {0, 0, 0}, 0.1f, -1},
        {"NaN blur", 300, 10, 1, {NAN, 25.0f}, {0, 0, 0}, 0.1f, -1},
        {"candidate of four paths", 400, 10, 4, {0.08f, 100.0f}, {-2.0f, 0.5f, 7.0f}, 0.125f, 2},
        {"never recorded", 20, 20, 0, {1.0f, 100.0f}, {0, 0, 0}, 0.1f, -1},
    };
    for (const Cell &c : cells) {
        const uint32_t i = c.y * 512u + c.x;
        const float n = static_cast<float>(c.count);
        camera.RecordCounts().write(i, c.count);
        DoFRecordP r{};
        r.accumulation = c.sums;
        r.position = float4{c.centre.x * n, c.centre.y * n, c.centre.z * n, c.h * n};
        camera.DoFRecords().write(i, r);
    }
    for (int pass = 1; pass <= 2; ++pass) { // an unchanged grid gives the same result
        test::LogCapture log;
        camera.PostSampling(static_cast<uint32_t>(pass), &stream, &cam);
        EXPECT_NE(log.Text().find("gaussians: 2"), std::string::npos) << log.Text();
        EXPECT_EQ(camera.ComponentCount().read(0), 2u);
        for (const Cell &c : cells) {
            EXPECT_EQ(camera.ComponentLabels().read(c.y * 512u + c.x), c.label) << c.name;
            if (c.label <= 0) continue;
            const AABB box = camera.ComponentBounds().read(static_cast<size_t>(c.label - 1));
            for (int a = 0; a < 3; ++a) {
                EXPECT_FLOAT_EQ(box.packed_min[a], c.centre[a] - c.h) << c.name;
                EXPECT_FLOAT_EQ(box.packed_max[a], c.centre[a] + c.h) << c.name;
            }
            const float4 sphere = camera.ComponentSpheres().read(static_cast<size_t>(c.label - 1));
            ExpectNear(float3{sphere.x, sphere.y, sphere.z}, c.centre, 1e-6f, c.name);
            EXPECT_FLOAT_EQ(sphere.w, c.h * std::sqrt(3.0f)) << c.name;
        }
    }

    // Frame index 0 clears the grid, logs nothing and keeps the count; the
    // next pass finds nothing and says so.
    test::LogCapture log;
    camera.PostSampling(0u, &stream, &cam);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(camera.ComponentCount().read(0), 2u);
    for (const Cell &c : cells) {
        EXPECT_EQ(camera.RecordCounts().read(c.y * 512u + c.x), 0u) << c.name;
        EXPECT_EQ(camera.DoFRecords().read(c.y * 512u + c.x).accumulation.y, 0.0f) << c.name;
    }
    const float4 kept = camera.ComponentSpheres().read(0);
    camera.PostSampling(3u, &stream, &cam);
    EXPECT_NE(log.Text().find("gaussians: 0"), std::string::npos) << log.Text();
    EXPECT_EQ(camera.ComponentCount().read(0), 0u);
    EXPECT_EQ(camera.ComponentSpheres().read(0).w, kept.w) << "spheres past the count stay";
}

// ---- debug views ------------------------------------------------------------------

class GuidedPhysicalCameraDebug : public test::LibraryFolderTest {
protected:
    // Runs ray generation over a 4 x 4 dispatch at `frame` and returns the
    // "debug" AOV (-1 where nothing was written).
    std::vector<float4> Render(const GuidedPhysicalCamera &camera, uint32_t frame) {
        for (size_t i = 0; i < 16; ++i) layout.At("debug", i) = float4{-1.0f};
        const KernelCamera cam = MakeCamera();
        auto kernel = Device().compile<2>([&] {
            const uint2 p(compute::dispatch_x(), compute::dispatch_y());
            SamplerState s = PathSampler().init(p, frame, 1u);
            float3 o{0.0f}, d{0.0f};
            CameraPathState path;
            camera.GenerateCameraRay(frame, uint2{4u, 4u}, cam, s, float2{0.5f, 0.5f}, o, d, path);
        });
        compute::Stream stream = Device().create_stream();
        stream << kernel().dispatch(4u, 4u) << compute::synchronize();
        std::vector<float4> out(16);
        for (size_t i = 0; i < 16; ++i) out[i] = layout.At("debug", i);
        return out;
    }

    test::AOVLayout layout{4, 4};
};

TEST_F(GuidedPhysicalCameraDebug, ViewsShowTheGridTheLabelsAndTheSpheres) {
    layout.Register("debug");
    const DeviceResource *resource = layout.Finish();
    // Pixel (1, 2) of the 4 x 4 dispatch reads cell (128, 256).
    const size_t pixel = 2 * 4 + 1;
    const uint32_t cell = 128u + 256u * 512u;

    WriteIni("ProgressiveCameraDebug = Record\n");
    {
        GuidedPhysicalCamera camera{&Device(), uint2{4u, 4u}, resource};
        camera.RecordCounts().write(cell, 4u);
        DoFRecordP r{};
        r.accumulation = float2{8.0f, 4.0f};
        r.position = float4{0.0f, 0.0f, 0.0f, 2.0f};
        camera.DoFRecords().write(cell, r);
        std::vector<float4> v = Render(camera, 3u);
        EXPECT_EQ(v[pixel].x, 8.0f);
        EXPECT_EQ(v[pixel].y, 4.0f);
        EXPECT_EQ(v[pixel].z, 2.0f);
        EXPECT_EQ(v[pixel].w, 0.0f);
        EXPECT_EQ(v[0].x, 0.0f) << "a cell without records";
        v = Render(camera, 0u);
        EXPECT_EQ(v[pixel].x, 0.0f) << "frame 0";
    }

    WriteIni("ProgressiveCameraDebug = Component\n");
    {
        GuidedPhysicalCamera camera{&Device(), uint2{4u, 4u}, resource};
        camera.ComponentLabels().write(cell, 5);
        const std::vector<float4> v = Render(camera, 3u);
        const float3 colour = hash_to_rgb(fnv1a_hash(5u)) * 4.0f;
        EXPECT_EQ(v[pixel].x, colour.x);
        EXPECT_EQ(v[pixel].y, colour.y);
        EXPECT_EQ(v[pixel].z, colour.z);
        EXPECT_EQ(v[pixel].w, 4.0f);
        EXPECT_EQ(v[0].x, 0.0f) << "label 0";
        EXPECT_EQ(v[0].w, 4.0f) << "label 0";
    }

    // Any other mode, "record" in lower case too, is the sphere view.
    WriteIni("ProgressiveCameraDebug = record\n");
    {
        GuidedPhysicalCamera camera{&Device(), uint2{4u, 4u}, resource};
        std::vector<float4> v = Render(camera, 3u);
        EXPECT_EQ(v[pixel].x, 0.0f) << "no sphere yet";
        EXPECT_EQ(v[pixel].w, 0.0f);
        // One sphere around the direction the view looks along: the density
        // of that lobe, in all four channels.
        const KernelCamera cam = MakeCamera();
        const float3 s = cam.position[0] - cam.forward[0] * cam.focalLength;
        const float3 d = normalize(float3{0.0f} - s);
        const float3 centre = cam.position[0] + d * 10.0f;
        camera.ComponentSpheres().write(0, float4{centre.x, centre.y, centre.z, 0.5f});
        camera.ComponentCount().write(0, 1u);
        v = Render(camera, 3u);
        EXPECT_GT(v[pixel].x, 1.0f);
        EXPECT_EQ(v[pixel].w, v[pixel].x);
    }

    // Without "renderer.ini" there is no view: nothing is written.
    std::filesystem::remove(folder.Path("renderer.ini"));
    GuidedPhysicalCamera camera{&Device(), uint2{4u, 4u}, resource};
    EXPECT_EQ(Render(camera, 3u)[pixel].x, -1.0f);
}

// ---- hooks in separate kernels --------------------------------------------------

// Each path's hooks read the path's own slot, whatever other paths ran in
// between: a blocked ray counts 0 and a clear one 1 in either order, and a
// clear path finished after a blocked one is recorded.
TEST(GuidedPhysicalCamera, EveryPathKeepsItsOwnRecord) {
    const KernelCamera cam = MakeCamera();
    GuidedPhysicalCamera camera{&Device(), kImage, nullptr};
    EXPECT_GT(camera.PathStateBytes(), 0u);
    CameraPathState clear, blocked;
    SamplerState centre = ConstantDraws(kHalf), rim = ConstantDraws(kOne);
    float3 o{0.0f}, d{0.0f};
    EXPECT_EQ(camera.GenerateCameraRay(1u, kImage, cam, centre, float2{0.5f, 0.5f}, o, d, clear), 1.0f);
    EXPECT_EQ(camera.GenerateCameraRay(1u, kImage, cam, rim, float2{1.0f, 0.5f}, o, d, blocked), 0.0f);
    ShaderGlobals sg;
    sg.position = cam.position[0] + 5.0f * cam.forward[0];
    camera.SurfaceEvent(sg, SurfaceClosure{}, clear);
    camera.SurfaceEvent(sg, SurfaceClosure{}, blocked);
    EXPECT_EQ(camera.AccumulationCoefficient(blocked), 0.0f);
    EXPECT_EQ(camera.AccumulationCoefficient(clear), 1.0f);
    camera.InKernelFinalize(1u, cam, float3{0.0f}, blocked);
    camera.InKernelFinalize(1u, cam, float3{50.0f}, clear);
    EXPECT_EQ(camera.RecordCounts().read(256u + 256u * 512u), 1u);
}

// Radiance of a smooth environment along a direction.
float Environment(const float3 &d) { return 1.0f + 0.5f * d.x + 0.25f * d.y + 0.1f * d.z * d.z; }

// Per 4 x 4 block of pixels: the sum of the pixel estimates v / n and of
// their variances, and the paths counted.
struct BlockEstimate {
    double mean = 0.0, variance = 0.0, weight = 0.0;
};

// Renders `passes` passes of a 16 x 16 image of the environment: the
// camera's hooks all in one kernel (the mega-kernel's protocol), or ray
// generation in one kernel and the rest in another that walks the pixels in
// reverse, each path's camera slot kept per pixel between them (the
// wavefront's protocol). Returns the block means of the pixel estimates with
// their variances and the paths counted.
std::vector<BlockEstimate> RenderBlocks(const GuidedPhysicalCamera &camera, const KernelCamera &cam, bool separate,
                                        uint32_t seed) {
    constexpr uint32_t w = 16, h = 16, passes = 64;
    std::vector<double> v(w * h, 0.0), v2(w * h, 0.0), n(w * h, 0.0);
    std::vector<float3> rays(w * h);
    std::vector<float> weights(w * h);
    std::vector<CameraPathState> paths(w * h);
    const auto start = [&](uint2 p, uint32_t pass) {
        SamplerState s = PathSampler().init(p, pass + seed, 1u);
        const float2 film{(p.x + 0.5f) / w, (p.y + 0.5f) / h};
        float3 o{0.0f}, d{0.0f};
        const uint32_t i = p.y * w + p.x;
        weights[i] = camera.GenerateCameraRay(pass, uint2{w, h}, cam, s, film, o, d, paths[i]);
        rays[i] = d;
    };
    const auto finish = [&](uint32_t i) {
        const float L = Environment(rays[i]) * weights[i];
        const float c = camera.AccumulationCoefficient(paths[i]);
        v[i] += L;
        v2[i] += c > 0.0f ? double(L) * L : 0.0;
        n[i] += c;
        camera.InKernelFinalize(0u, cam, float3{L}, paths[i]);
    };
    auto single = Device().compile<2>([&](uint32_t pass) {
        const uint2 p(compute::dispatch_x(), compute::dispatch_y());
        start(p, pass);
        finish(p.y * w + p.x);
    });
    auto generate =
        Device().compile<2>([&](uint32_t pass) { start(uint2(compute::dispatch_x(), compute::dispatch_y()), pass); });
    auto shade = Device().compile<1>([&] { finish(w * h - 1u - compute::dispatch_x()); });
    compute::Stream stream = Device().create_stream();
    for (uint32_t pass = 0; pass < passes; ++pass) {
        if (separate) stream << generate(pass).dispatch(w, h) << shade().dispatch(w * h);
        else stream << single(pass).dispatch(w, h);
    }
    stream << compute::synchronize();
    std::vector<BlockEstimate> blocks(16);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = y * w + x;
            BlockEstimate &b = blocks[(y / 4) * 4 + x / 4];
            b.weight += n[i];
            if (n[i] < 2.0) continue;
            const double m = v[i] / n[i];
            b.mean += m / 16.0;
            b.variance += (v2[i] / n[i] - m * m) / (n[i] - 1.0) / 256.0;
        }
    return blocks;
}

TEST(GuidedPhysicalCamera, HooksInSeparateKernelsRenderTheOneKernelImage) {
    // A wide film back: towards its corners the lens blocks many samples.
    KernelCamera cam = MakeCamera();
    cam.apertureSize = float2{60.0f, 60.0f};
    GuidedPhysicalCamera one{&Device(), uint2{16u, 16u}, nullptr};
    GuidedPhysicalCamera split{&Device(), uint2{16u, 16u}, nullptr};
    const std::vector<BlockEstimate> a = RenderBlocks(one, cam, false, 0u);
    const std::vector<BlockEstimate> b = RenderBlocks(split, cam, true, 5000u);
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].mean, b[k].mean, 5.0 * std::sqrt(a[k].variance + b[k].variance) + 1e-6) << "block " << k;
        // Blocked samples count 0 in both: the paths counted agree too.
        EXPECT_NEAR(a[k].weight, b[k].weight, 5.0 * std::sqrt(a[k].weight) + 1.0) << "block " << k;
    }
    // The corners did block samples: fewer paths counted there.
    EXPECT_LT(a[0].weight, 0.95 * a[5].weight);
    EXPECT_LT(b[0].weight, 0.95 * b[5].weight);
}

} // namespace
} // namespace orvane
