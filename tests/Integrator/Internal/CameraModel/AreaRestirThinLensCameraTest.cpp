// The area-ReSTIR thin-lens camera: its disk mappings, film mapping and
// resampling weights as formulas, the reservoir store, the lens-sample shift
// (inverse, Jacobian by finite differences) and unbiasedness: on a device
// scene its resampled estimate of each pixel's lens integral converges to
// the thin-lens one.

#include "Integrator/Internal/CameraModel/AreaRestirThinLensCamera.h"
#include "Integrator/Internal/CameraModel/CameraTestSupport.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;
using namespace area_restir;

using test::ExpectNear;

// The sub-pixel footprint of 2 x 2 pixels around the pixel centre: u maps to
// the offset 2 u - 1.
const PixelFilterSampler kTwoPixelBox{FILM_FILTER_BOX, 2.0f};

KernelCamera MakeCamera() {
    KernelCamera c = test::MakeFilmBackCamera(float3{1.0f, 2.0f, 3.0f});
    c.fstop = 2.0f;
    c.focusDistance = 4.0f;
    c.depthOfField = 1u;
    c.cropAperture = 1u;
    return c;
}

TEST(AreaRestirDisk, MappingsAreInverse) {
    for (const float2 u : {float2{0.25f, 0.1f}, float2{0.9f, 0.6f}, float2{0.01f, 0.99f}, float2{1.0f, 0.0f},
                           float2{0.5f, 0.75f}}) {
        const float2 d = sample_disk(u);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), std::sqrt(u.x), 1e-6f);
        const float2 back = inverse_sample_disk(d);
        EXPECT_NEAR(back.x, u.x, 1e-5f);
        EXPECT_NEAR(back.y, u.y, 1e-5f);
    }
    // The centre for every angle, and without dividing by zero.
    for (const float v : {0.0f, 0.3f, 0.9f}) {
        const float2 d = sample_disk(float2{0.0f, v});
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_EQ(d.y, 0.0f);
    }
    const float2 centre = inverse_sample_disk(float2{0.0f, 0.0f});
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    // A negative angle lands in (0.5, 1).
    const float2 below = inverse_sample_disk(float2{0.3f, -0.4f});
    EXPECT_GT(below.y, 0.5f);
    EXPECT_LT(below.y, 1.0f);
}

TEST(AreaRestirFilm, SensorPointFormula) {
    const KernelCamera cam = MakeCamera();
    const uint2 size{30u, 20u}; // the gate's aspect: no fit
    struct Case {
        uint2 pixel;
        float2 uv;
        float2 film; // expected film position in pixels
    };
    for (const Case c : {Case{{0u, 0u}, {0.5f, 0.5f}, {0.5f, 0.5f}}, Case{{7u, 3u}, {0.0f, 0.0f}, {6.5f, 2.5f}},
                         Case{{29u, 19u}, {1.0f, 1.0f}, {30.5f, 20.5f}}, Case{{12u, 8u}, {0.25f, 0.75f}, {12.0f, 9.0f}}}) {
        const float3 s = GetSensorPoint(cam, size, 0.0f, kTwoPixelBox, c.pixel, c.uv);
        const float px = c.film.x / size.x - 0.5f, py = c.film.y / size.y - 0.5f;
        const float3 expected = cam.position[0] + cam.forward[0] * cam.focalLength + cam.right[0] * (px * 0.036f) +
                                cam.up[0] * (py * 0.024f);
        ExpectNear(s, expected, 1e-6f, "sensor point");
    }
    // Tiles of a 2:1 image framed by window and "targetRatio" see exactly
    // the film points of the full image.
    const uint2 full{40u, 20u}, tile{20u, 10u};
    for (uint32_t ty = 0; ty < 2; ++ty)
        for (uint32_t tx = 0; tx < 2; ++tx) {
            KernelCamera t = cam;
            t.frame = float4{0.5f * tx, 0.5f * ty, 0.5f * (tx + 1), 0.5f * (ty + 1)};
            for (const uint2 p : {uint2{0u, 0u}, uint2{19u, 9u}, uint2{5u, 7u}}) {
                const float2 uv{0.3f, 0.8f};
                const uint2 whole{tx * tile.x + p.x, ty * tile.y + p.y};
                ExpectNear(GetSensorPoint(t, tile, 2.0f, kTwoPixelBox, p, uv),
                           GetSensorPoint(cam, full, 0.0f, kTwoPixelBox, whole, uv), 1e-6f, "tile");
            }
        }
    // Another filter moves the film point by its own offset of the pixel
    // centre, as the integrators' film positions are placed.
    const PixelFilterSampler gaussian{FILM_FILTER_GAUSSIAN, 1.0f};
    for (const float2 uv : {float2{0.1f, 0.9f}, float2{0.5f, 0.3f}}) {
        const float3 offset = gaussian.Sample(uv);
        const float px = (12.5f + offset.x) / size.x - 0.5f, py = (8.5f + offset.y) / size.y - 0.5f;
        const float3 expected = cam.position[0] + cam.forward[0] * cam.focalLength + cam.right[0] * (px * 0.036f) +
                                cam.up[0] * (py * 0.024f);
        ExpectNear(GetSensorPoint(cam, size, 0.0f, gaussian, uint2{12u, 8u}, uv), expected, 1e-6f, "filter offset");
    }
}

TEST(AreaRestirFilm, LensRaysMeetAtTheFocusPoint) {
    const KernelCamera cam = MakeCamera();
    const float rho = LensRadius(cam);
    float3 o0{}, d0{};
    const float3 Q = AreaRestirGenerateCameraRay(cam, uint2{30u, 20u}, 0.0f, kTwoPixelBox, uint2{4u, 11u},
                                                 float2{0.2f, 0.7f}, float2{0.0f, 0.0f}, o0, d0);
    // The focus point lies on the plane of focus.
    EXPECT_NEAR(compute::dot(Q - cam.position[0], cam.forward[0]), cam.focusDistance, 1e-4f);
    for (const float2 lens : {float2{0.5f, 0.1f}, float2{1.0f, 0.6f}, float2{0.04f, 0.9f}}) {
        float3 o{}, d{};
        const float3 q = AreaRestirGenerateCameraRay(cam, uint2{30u, 20u}, 0.0f, kTwoPixelBox, uint2{4u, 11u},
                                                     float2{0.2f, 0.7f}, lens, o, d);
        ExpectNear(q, Q, 1e-6f, "focus point");
        EXPECT_NEAR(compute::length(o - cam.position[0]), rho * std::sqrt(lens.x), 1e-6f);
        EXPECT_NEAR(compute::length(d), 1.0f, 1e-6f);
        const float t = compute::length(Q - o);
        ExpectNear(o + d * t, Q, 1e-4f, "ray through focus");
    }
}

TEST(AreaRestirResampling, PairwiseMisWeightsSumToOne) {
    // Equal targets, unit Jacobians, every shift valid: each of the M - 1
    // neighbours gets (M - 1) / M^2 and the canonical candidate 1/M + (M -
    // 1) / M^2, which sum to one.
    for (const float M : {1.0f, 2.0f, 9.0f, 33.0f}) {
        float total = 1.0f / M;
        for (int k = 0; k < static_cast<int>(M) - 1; ++k)
            total += NeighbourMisWeight(0.7f, 0.7f, 1.0f, M) + CanonicalMisWeight(0.7f, 0.7f, 1.0f, M);
        EXPECT_NEAR(total, 1.0f, 1e-6f) << M;
        if (M > 1.0f) {
            EXPECT_NEAR(NeighbourMisWeight(2.0f, 2.0f, 1.0f, M), (M - 1.0f) / (M * M), 1e-7f);
        }
    }
    // One point seen by both techniques of a pair: a neighbour sample y
    // (target B there) shifted to x (target C, Jacobian D), and x as the
    // pixel's own sample shifting back (target B, Jacobian 1 / D). Their
    // shares partition 1/M whatever the values.
    struct Case {
        float B, C, D, M;
    };
    for (const Case c : {Case{1.0f, 4.0f, 0.7f, 5.0f}, Case{3.0f, 0.5f, 1.6f, 12.0f}, Case{2.0f, 2.0f, 1.0f, 2.0f}}) {
        EXPECT_NEAR(NeighbourMisWeight(c.C, c.B, c.D, c.M) + CanonicalMisWeight(c.C, c.B, 1.0f / c.D, c.M),
                    1.0f / c.M, 1e-6f);
    }
    // Zero targets: no share; a failed shift (G = 0) leaves the canonical
    // candidate the pair's full 1/M.
    EXPECT_EQ(NeighbourMisWeight(0.0f, 1.0f, 1.0f, 5.0f), 0.0f);
    EXPECT_EQ(CanonicalMisWeight(0.0f, 1.0f, 1.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(CanonicalMisWeight(3.0f, 0.0f, 1.0f, 5.0f), 0.2f);
}

TEST(AreaRestirReservoir, StoreRoundTripAndSize) {
    ReservoirStore one{1u};
    EXPECT_EQ(one.word_count(), 576u);
    ReservoirStore store{70u};
    EXPECT_EQ(store.word_count(), 3u * 576u);
    for (uint32_t i = 0; i < 70u; ++i) {
        Reservoir r;
        r.weight = 0.5f + i;
        r.pixelSampleUV = float2{0.1f * i, 0.2f};
        r.lensSampleUV = float2{0.3f, -0.01f * i};
        r.targetPdf = 2.0f * i;
        r.hitPos = float3{1.0f, float(i), 3.0f};
        r.surfaceInfo = uint2{i == 3u ? kNoSurface : i, 7u * i};
        r.lsDir = float3{0.0f, 1.0f, float(-i)};
        r.lsRadiance = float3{4.0f, 5.0f, float(i)};
        r.distance = 9.0f + i;
        store.write(i, r);
    }
    for (uint32_t i = 0; i < 70u; ++i) {
        const Reservoir r = store.read(i);
        EXPECT_EQ(r.weight, 0.5f + i);
        EXPECT_EQ(r.pixelSampleUV.x, 0.1f * i);
        EXPECT_EQ(r.lensSampleUV.y, -0.01f * i);
        EXPECT_EQ(r.targetPdf, 2.0f * i);
        EXPECT_EQ(r.hitPos.y, float(i));
        EXPECT_EQ(r.surfaceInfo.x, i == 3u ? kNoSurface : i);
        EXPECT_EQ(r.surfaceInfo.y, 7u * i);
        EXPECT_EQ(r.lsDir.z, float(-i));
        EXPECT_EQ(r.lsRadiance.z, float(i));
        EXPECT_EQ(r.distance, 9.0f + i);
    }
    EXPECT_THROW(ReservoirStore{0u}, std::invalid_argument);

    RisState s{};
    s.M = 3.0f;
    s.targetPdf = 2.0f;
    s.canonicalWeight = 0.25f;
    s.weightSum = 5.0f;
    s.weight = 1.5f;
    s.empty(float2{0.1f, 0.2f}, float2{0.3f, 0.4f});
    EXPECT_EQ(s.lensSampleUV.x, 0.1f);
    EXPECT_EQ(s.pixelSampleUV.y, 0.4f);
    EXPECT_EQ(s.weightSum, 0.0f);
    EXPECT_EQ(s.weight, 0.0f);
    EXPECT_EQ(s.M, 3.0f);
    EXPECT_EQ(s.targetPdf, 2.0f);
    EXPECT_EQ(s.canonicalWeight, 0.25f);
}

// ---- shifts and unbiasedness on a device scene ----

// Two emitters of radiance 1 (x < 0) and 4 (x > 0) on the plane
// z = 3 + 0.5 x, built through the render core, seen through a narrow view
// and a lens of radius 1 focused at 1.5: every lens sample hits an emitter,
// each pixel's lens integrates over both, and neighbours up to the
// resampling radius reach each other's primary hits, so shifts, their
// Jacobians (not 1 on a tilted plane) and the MIS weights carry the estimate.
// Without the dim emitter the lens samples toward x < 0 see the sky, which
// the target scores 0.
class TiltedEmitters {
public:
    static constexpr uint32_t kSize = 40u;

    explicit TiltedEmitters(bool dim = true) {
        render.AddMaterial("dim", test::SurfaceSpec{float3{0.0f}, float3{1.0f}});
        render.AddMaterial("bright", test::SurfaceSpec{float3{0.0f}, float3{4.0f}});
        const auto z = [](float x) { return 3.0f + 0.5f * x; };
        if (dim)
            render.AddQuad("left", {float3{-4.0f, -4.0f, z(-4.0f)}, float3{0.0f, -4.0f, z(0.0f)},
                                    float3{0.0f, 4.0f, z(0.0f)}, float3{-4.0f, 4.0f, z(-4.0f)}},
                           float3{0.0f, 0.0f, -1.0f}, "dim");
        render.AddQuad("right", {float3{0.0f, -4.0f, z(0.0f)}, float3{4.0f, -4.0f, z(4.0f)},
                                 float3{4.0f, 4.0f, z(4.0f)}, float3{0.0f, 4.0f, z(0.0f)}},
                       float3{0.0f, 0.0f, -1.0f}, "bright");
        host = std::make_shared<Camera>();
        host->name = "camera";
        host->focalLength = 1.0f;
        host->apertureSize = {0.2f, 0.2f};
        host->clippingPlanes = {1e-4f, 1e7f};
        host->depthOfField = 1u;
        host->fstop = 0.5f;
        host->focusDistance = 1.5f;
        for (int i = 0; i < 2; ++i) {
            host->position[i] = float3{0.0f, 0.0f, 0.0f};
            host->forward[i] = float3{0.0f, 0.0f, 1.0f};
            host->right[i] = float3{-1.0f, 0.0f, 0.0f};
            host->up[i] = float3{0.0f, 1.0f, 0.0f};
        }
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddCamera(host);
        }
        render.core->SetCamera(static_cast<const CameraParameters *>(host.get()));
        render.core->SetAOVs({"beauty"});
        render.core->Resize(kSize, kSize);
        built = render.core->FullyRebuild().success;
        for (int attempt = 0; attempt < 3 && built && !render.core->IsSamplingReady(true); ++attempt) {
        }
        if (!built) return;
        resource = render.core->GetDeviceResource();
        device = static_cast<compute::Device *>(RenderCore::GetDevice());
        camera = std::make_unique<AreaRestirThinLensCamera>(device, uint2{kSize, kSize}, resource);
        // The camera's material plans took parameter slots after the render
        // core uploaded the block (the integrator builds its camera before
        // that upload): upload again.
        compute::Stream stream = device->create_stream();
        built = ShaderNode::UploadParameterBlock(resource->shading.parameterBlock->view(), stream);
        stream.synchronize();
        host->FillKernelCamera(&kernelCamera);
    }

    // Emitted luminance along the camera sample's ray (`sky` where it
    // misses), and the record a candidate of that sample would carry.
    float Radiance(uint2 pixel, float2 pixelUV, float2 lensUV, Reservoir *candidate = nullptr,
                   float sky = 0.0f) const {
        float3 o{}, d{};
        AreaRestirGenerateCameraRay(kernelCamera, uint2{kSize, kSize}, 0.0f, camera->Filter(), pixel, pixelUV, lensUV,
                                    o, d);
        const compute::Ray ray = compute::make_ray(o, d, 0.0f, 1e30f);
        uint32_t unused = 0;
        const compute::CommittedHit hit = Trace(0u, 0u, resource, ray, unused, 255u);
        if (hit.miss()) return sky;
        const auto shaded = camera->ShadePrimaryHit(hit, ray, 0u);
        if (candidate != nullptr) {
            *candidate = Reservoir{};
            candidate->weight = 1.0f;
            candidate->pixelSampleUV = pixelUV;
            candidate->lensSampleUV = lensUV;
            candidate->targetPdf = shaded.emitted;
            candidate->hitPos = shaded.sg.position;
            candidate->surfaceInfo = uint2{hit.inst, hit.prim};
        }
        return shaded.emitted;
    }

    test::MegaKernelRender render;
    std::shared_ptr<Camera> host;
    KernelCamera kernelCamera;
    bool built = false;
    const DeviceResource *resource = nullptr;
    compute::Device *device = nullptr;
    std::unique_ptr<AreaRestirThinLensCamera> camera;
};

TEST(AreaRestirThinLensCamera, ShiftInvertsAndJacobianIsTheLensAreaRatio) {
    TiltedEmitters scene;
    ASSERT_TRUE(scene.built);
    const KernelCamera &cam = scene.kernelCamera;
    const float rho = LensRadius(cam);
    struct Case {
        uint2 ps, pd;
        float2 pixelS, pixelD, lens;
    };
    for (const Case c : {Case{{10u, 20u}, {30u, 22u}, {0.3f, 0.6f}, {0.7f, 0.2f}, {0.2f, 0.15f}},
                         Case{{5u, 5u}, {12u, 30u}, {0.5f, 0.5f}, {0.1f, 0.9f}, {0.05f, 0.6f}},
                         Case{{20u, 20u}, {20u, 20u}, {0.9f, 0.1f}, {0.4f, 0.4f}, {0.3f, 0.85f}}}) {
        Reservoir src;
        ASSERT_GT(scene.Radiance(c.ps, c.pixelS, c.lens, &src), 0.0f);
        float2 shifted = src.lensSampleUV;
        const auto there = scene.camera->EvaluateShiftedLensSample(cam, rho, 0u, src, c.ps, c.pd, c.pixelD, shifted);
        ASSERT_TRUE(there.valid);
        // The shifted sample reaches the same point: same radiance, target.
        EXPECT_FLOAT_EQ(scene.Radiance(c.pd, c.pixelD, shifted), src.targetPdf);
        EXPECT_FLOAT_EQ(there.target, src.targetPdf);
        // Shifting back recovers the lens sample; the Jacobians are inverse.
        Reservoir dst;
        scene.Radiance(c.pd, c.pixelD, shifted, &dst);
        float2 back = dst.lensSampleUV;
        const auto home = scene.camera->EvaluateShiftedLensSample(cam, rho, 0u, dst, c.pd, c.ps, c.pixelS, back);
        ASSERT_TRUE(home.valid);
        EXPECT_NEAR(back.x, c.lens.x, 2e-4f);
        EXPECT_NEAR(back.y, c.lens.y, 2e-4f);
        EXPECT_NEAR(there.jacobian * home.jacobian, 1.0f, 2e-3f);
        // D is the determinant of the map between the two unit-square lens
        // samples: compare with central differences.
        const float h = 2e-3f;
        const auto shift = [&](float2 u) {
            Reservoir r;
            scene.Radiance(c.ps, c.pixelS, u, &r);
            float2 out = r.lensSampleUV;
            scene.camera->EvaluateShiftedLensSample(cam, rho, 0u, r, c.ps, c.pd, c.pixelD, out);
            return out;
        };
        const float2 dx = (shift(c.lens + float2{h, 0.0f}) - shift(c.lens - float2{h, 0.0f})) / (2.0f * h);
        const float2 dy = (shift(c.lens + float2{0.0f, h}) - shift(c.lens - float2{0.0f, h})) / (2.0f * h);
        const float det = std::abs(dx.x * dy.y - dx.y * dy.x);
        EXPECT_NEAR(there.jacobian, det, 0.02f * det);
        if (c.ps.x != c.pd.x) {
            EXPECT_GT(std::abs(there.jacobian - 1.0f), 0.01f); // the plane is tilted
        }
    }
}

TEST(AreaRestirThinLensCamera, GenerateCameraRayTracesTheResampledSample) {
    CameraPathState path;
    TiltedEmitters scene;
    ASSERT_TRUE(scene.built);
    constexpr uint32_t n = TiltedEmitters::kSize;
    compute::Stream stream = scene.device->create_stream();
    scene.camera->PreSampling(3u, &stream, &scene.kernelCamera);
    stream.synchronize();
    auto sampler = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0u, scene.device, nullptr);
    KernelCamera moving = scene.kernelCamera;
    moving.position[1] = float3{0.2f, -0.1f, 0.0f};
    for (const uint2 p : {uint2{0u, 0u}, uint2{17u, 31u}, uint2{39u, 39u}}) {
        const Reservoir r = scene.camera->ResampledReservoirs().read(p.y * n + p.x);
        // Outside a kernel the pixel is the one the film position lies in.
        const float2 film{(p.x + 0.5f) / n, (p.y + 0.5f) / n};
        SamplerState s = sampler->init(p, 0u, 0u);
        float3 o{}, d{}, eo{}, ed{};
        const float w = scene.camera->GenerateCameraRay(0u, uint2{n, n}, scene.kernelCamera, s, film, o, d, path);
        AreaRestirGenerateCameraRay(scene.kernelCamera, uint2{n, n}, 0.0f, scene.camera->Filter(), p, r.pixelSampleUV,
                                    r.lensSampleUV, eo, ed);
        EXPECT_EQ(w, r.weight);
        ExpectNear(o, eo, 0.0f, "origin");
        ExpectNear(d, ed, 0.0f, "direction");
        // With a shutter time: the same sample through the lens where the
        // camera is at that time, a real ray with the same weight.
        float3 to{}, td{};
        EXPECT_EQ(scene.camera->GenerateCameraRay(0u, uint2{n, n}, moving, s, film, to, td, 0.5f, path), r.weight);
        ExpectNear(to, eo + float3{0.1f, -0.05f, 0.0f}, 1e-6f, "timed origin");
        ExpectNear(td, ed, 1e-6f, "timed direction");
    }
    // A kernel of another size gets the plain thin-lens camera's ray.
    SamplerState a = sampler->init(uint2{1u, 2u}, 0u, 0u), b = sampler->init(uint2{1u, 2u}, 0u, 0u);
    float3 o1{}, d1{}, o2{}, d2{};
    const ThinLensCamera thin;
    EXPECT_EQ(scene.camera->GenerateCameraRay(0u, uint2{8u, 8u}, scene.kernelCamera, a, float2{0.3f, 0.4f}, o1, d1,
                                              path),
              thin.GenerateCameraRay(0u, uint2{8u, 8u}, scene.kernelCamera, b, float2{0.3f, 0.4f}, o2, d2, path));
    ExpectNear(o1, o2, 0.0f, "fallback origin");
    ExpectNear(d1, d2, 0.0f, "fallback direction");
}

// Without depth of field (and for a panorama) there is no lens to resample:
// the rays are the thin-lens camera's own, at weight 1, and the passes leave
// the stores as they are.
TEST(AreaRestirThinLensCamera, WithoutALensItIsTheThinLensCamera) {
    TiltedEmitters scene;
    ASSERT_TRUE(scene.built);
    constexpr uint32_t n = TiltedEmitters::kSize;
    auto sampler = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0u, scene.device, nullptr);
    const ThinLensCamera thin;
    for (const bool panorama : {false, true}) {
        KernelCamera cam = scene.kernelCamera;
        cam.depthOfField = panorama ? 1u : 0u;
        cam.panorama = panorama ? 1u : 0u;
        Reservoir marker{};
        marker.weight = 7.0f;
        scene.camera->ResampledReservoirs().write(0u, marker);
        compute::Stream stream = scene.device->create_stream();
        scene.camera->PreSampling(5u, &stream, &cam);
        stream.synchronize();
        EXPECT_EQ(scene.camera->ResampledReservoirs().read(0u).weight, 7.0f) << "no passes ran";
        CameraPathState path;
        for (const float2 film : {float2{0.5f, 0.5f}, float2{0.13f, 0.81f}}) {
            SamplerState a = sampler->init(uint2{1u, 2u}, 0u, 0u), b = a;
            float3 o1{}, d1{}, o2{}, d2{};
            EXPECT_EQ(scene.camera->GenerateCameraRay(0u, uint2{n, n}, cam, a, film, o1, d1, path), 1.0f);
            EXPECT_EQ(thin.GenerateCameraRay(0u, uint2{n, n}, cam, b, film, o2, d2, path), 1.0f);
            ExpectNear(o1, o2, 0.0f, "origin");
            ExpectNear(d1, d2, 0.0f, "direction");
        }
    }
}

// Per pixel, the thin-lens integral of the radiance (`sky` for lens samples
// that miss) over the pixel filter's footprint and the lens (uniform
// samples), against the mean of weight x radiance of the resampled camera
// samples over many frames, in windows of the image.
void ExpectResampledLensIntegralUnbiased(const TiltedEmitters &scene, float sky) {
    constexpr uint32_t n = TiltedEmitters::kSize;
    auto sampler = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0u, scene.device, nullptr);
    std::vector<double> reference(n * n, 0.0), estimate(n * n, 0.0);
    constexpr uint32_t kFrames = 192u;
    constexpr uint32_t kReferenceSamples = 4u;
    compute::Stream stream = scene.device->create_stream();
    size_t neighbourSamples = 0;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        scene.camera->PreSampling(frame, &stream, &scene.kernelCamera);
        stream.synchronize();
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t i = y * n + x;
                const Reservoir own = scene.camera->InitialReservoirs().read(i);
                const Reservoir r = scene.camera->ResampledReservoirs().read(i);
                if (r.lensSampleUV.x != own.lensSampleUV.x || r.lensSampleUV.y != own.lensSampleUV.y)
                    ++neighbourSamples;
                estimate[i] += r.weight * scene.Radiance(uint2{x, y}, r.pixelSampleUV, r.lensSampleUV, nullptr, sky);
                // The reference is cheap: several thin-lens samples a frame.
                SamplerState s = sampler->init(uint2{x, y}, frame, 0u);
                for (uint32_t k = 0; k < kReferenceSamples; ++k) {
                    const float2 lens = s.get2D();
                    reference[i] += scene.Radiance(uint2{x, y}, s.get2D(), lens, nullptr, sky) / kReferenceSamples;
                }
            }
    }
    // A good share of the traced samples are neighbours' shifted ones.
    EXPECT_GT(neighbourSamples, size_t{n * n * kFrames / 4});
    struct Window {
        uint32_t x0, x1, y0, y1;
    };
    for (const Window w : {Window{0u, n, 0u, n}, Window{0u, n / 2, 0u, n}, Window{n / 2, n, 0u, n},
                           Window{10u, 30u, 10u, 30u}}) {
        double a = 0.0, b = 0.0;
        for (uint32_t y = w.y0; y < w.y1; ++y)
            for (uint32_t x = w.x0; x < w.x1; ++x) {
                a += reference[y * n + x];
                b += estimate[y * n + x];
            }
        EXPECT_NEAR(b / a, 1.0, 0.006) << w.x0 << ".." << w.x1 << " x " << w.y0 << ".." << w.y1;
    }
}

TEST(AreaRestirThinLensCamera, ResampledLensIntegralIsUnbiased) {
    TiltedEmitters scene;
    ASSERT_TRUE(scene.built);
    ExpectResampledLensIntegralUnbiased(scene, 0.0f);
}

// Camera samples of target 0 carry light too (here the sky of radiance 2
// past the bright emitter's edge): the pixels' own candidates stand for
// them, and the estimate stays the thin-lens one.
TEST(AreaRestirThinLensCamera, ResampledLensIntegralIsUnbiasedWhereTargetsVanish) {
    TiltedEmitters scene{false};
    ASSERT_TRUE(scene.built);
    ExpectResampledLensIntegralUnbiased(scene, 2.0f);
}

} // namespace
} // namespace orvane
