// The thin-lens camera: the pinhole projection formula, the gate fit, the
// film window of tiled renders, panorama directions, focus, defocus blur and
// the aperture test; and the camera factory.

#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Integrator/Internal/CameraModel/CameraTestSupport.h"

#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"
#include "Integrator/Internal/Kernels/Hit/RasterProjection.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Scene/Camera.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::uint2;

using test::ExpectNear;

KernelCamera MakeCamera() {
    KernelCamera c = test::MakeFilmBackCamera(float3{1.0f, 2.0f, 3.0f});
    c.frame = compute::float4{0.0f, 0.0f, 1.0f, 1.0f};
    c.fstop = 1.0f;
    c.focusDistance = 4.0f;
    c.depthOfField = 0u;
    c.panorama = 0u;
    c.cropAperture = 1u;
    c.apertureDistance = 0.0f;
    c.apertureCurve = 0.0f;
    c.apertureBlades = 0u;
    return c;
}

SamplerState Fresh(uint32_t index = 0) {
    static const auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    return gen->init(uint2{7u, 9u}, index, 1u);
}

TEST(ThinLensCamera, PinholeMatchesProjection) {
    CameraPathState path;
    const KernelCamera cam = MakeCamera();
    const ThinLensCamera camera;
    const uint2 res{300u, 200u}; // the gate's own aspect: no fit
    struct Case {
        float2 film;
    };
    for (const Case c : {Case{{0.5f, 0.5f}}, Case{{0.0f, 0.0f}}, Case{{1.0f, 0.25f}}, Case{{0.3f, 0.9f}}}) {
        SamplerState s = Fresh();
        float3 o{}, d{};
        const float w = camera.GenerateCameraRay(0u, res, cam, s, c.film, o, d, path);
        EXPECT_EQ(w, 1.0f);
        ExpectNear(o, cam.position[0], 0.0f, "origin");
        // normalize(f F + (u - 0.5) w R + (v - 0.5) h U)
        const float3 expected =
            compute::normalize(cam.focalLength * cam.forward[0] + (c.film.x - 0.5f) * 0.036f * cam.right[0] +
                               (c.film.y - 0.5f) * 0.024f * cam.up[0]);
        ExpectNear(d, expected, 1e-6f, "direction");
        // The pinhole draws nothing from the sampler.
        SamplerState ref = Fresh();
        EXPECT_EQ(s.get1D(), ref.get1D());
    }
}

TEST(ThinLensCamera, GateFit) {
    CameraPathState path;
    KernelCamera cam = MakeCamera();
    cam.apertureSize = float2{36.0f, 24.0f};
    struct Case {
        uint32_t crop;
        float aspect;
        float w, h;
    };
    // USD's window policies as CameraUtilConformedWindow defines them: keep
    // the height (MatchVertically), keep the width (MatchHorizontally),
    // leave the film as it is (DontConform, stretched onto the image).
    for (const Case c : {Case{1u, 1.0f, 24.0f, 24.0f}, Case{0u, 1.0f, 36.0f, 36.0f}, Case{1u, 2.0f, 36.0f, 18.0f},
                         Case{0u, 2.0f, 48.0f, 24.0f}, Case{1u, 1.5f, 36.0f, 24.0f},
                         Case{FILM_FIT_KEEP_HEIGHT, 1.0f, 24.0f, 24.0f}, Case{FILM_FIT_KEEP_HEIGHT, 2.0f, 48.0f, 24.0f},
                         Case{FILM_FIT_KEEP_WIDTH, 1.0f, 36.0f, 36.0f}, Case{FILM_FIT_KEEP_WIDTH, 2.0f, 36.0f, 18.0f},
                         Case{FILM_FIT_STRETCH, 1.0f, 36.0f, 24.0f}, Case{FILM_FIT_STRETCH, 2.0f, 36.0f, 24.0f}}) {
        cam.cropAperture = c.crop;
        const float2 g = ThinLensCamera::FitGate(cam, c.aspect);
        EXPECT_FLOAT_EQ(g.x, c.w) << c.crop << " " << c.aspect;
        EXPECT_FLOAT_EQ(g.y, c.h) << c.crop << " " << c.aspect;
    }
    // targetRatio replaces the image aspect: a square tile of a 2:1 image.
    const ThinLensCamera tiled{2.0f};
    cam.cropAperture = 1u;
    SamplerState s = Fresh();
    float3 o{}, d{};
    tiled.GenerateCameraRay(0u, uint2{64u, 64u}, cam, s, float2{1.0f, 1.0f}, o, d, path);
    ExpectNear(d, compute::normalize(float3{18.0f, 9.0f, -0.05f}), 1e-6f, "tile corner");
}

// A lens shift moves the film's centre off the axis by filmOffset (in the
// film's units): the ray of film position (u, v) is the unshifted camera's
// ray through the film point (u - 0.5) w + ox, (v - 0.5) h + oy, for the
// pinhole, the thin lens's chief ray and the gate fitted to another aspect.
TEST(ThinLensCamera, LensShiftMovesTheFilm) {
    CameraPathState path;
    KernelCamera cam = MakeCamera();
    cam.filmOffset = float2{0.006f, -0.004f};
    cam.cropAperture = FILM_FIT_EXTEND;
    const ThinLensCamera camera;
    const uint2 res{200u, 200u}; // the 36 x 24 gate extended to 36 x 36
    for (const float2 f : {float2{0.5f, 0.5f}, float2{0.0f, 1.0f}, float2{0.8f, 0.3f}}) {
        const float3 expected = compute::normalize(cam.focalLength * cam.forward[0] +
                                                   ((f.x - 0.5f) * 0.036f + 0.006f) * cam.right[0] +
                                                   ((f.y - 0.5f) * 0.036f - 0.004f) * cam.up[0]);
        SamplerState s = Fresh();
        float3 o{}, d{};
        camera.GenerateCameraRay(0u, res, cam, s, f, o, d, path);
        ExpectNear(d, expected, 1e-6f, "pinhole");
        // Every lens sample of the thin lens meets that ray on the plane of
        // focus.
        KernelCamera lens = cam;
        lens.depthOfField = 1u;
        SamplerState t = Fresh(3);
        camera.GenerateCameraRay(0u, res, lens, t, f, o, d, path);
        const float depth = lens.focusDistance;
        const float3 q = o + d * ((depth - compute::dot(o - cam.position[0], cam.forward[0])) /
                                  compute::dot(d, cam.forward[0]));
        ExpectNear(q, cam.position[0] + expected * (depth / compute::dot(expected, cam.forward[0])), 1e-5f, "focus");
    }
}

// An orthographic camera: every ray runs along the axis from the film's
// point on the plane through the camera, the gate (fitted) and its offset in
// scene units; no lens, whatever depthOfField says, and nothing drawn.
TEST(ThinLensCamera, OrthographicRaysAreParallel) {
    CameraPathState path;
    KernelCamera cam = MakeCamera();
    cam.panorama = CAMERA_PROJECTION_ORTHOGRAPHIC;
    cam.apertureSize = float2{4.0f, 2.0f};
    cam.filmOffset = float2{1.0f, -0.5f};
    cam.cropAperture = FILM_FIT_EXTEND;
    cam.forward[0] = cam.forward[1] = float3{0.0f, 0.0f, -2.0f}; // not unit: the direction is
    const ThinLensCamera camera;
    for (const uint32_t dof : {0u, 1u}) {
        cam.depthOfField = dof;
        for (const float2 f : {float2{0.5f, 0.5f}, float2{0.0f, 0.0f}, float2{1.0f, 0.25f}}) {
            SamplerState s = Fresh();
            float3 o{}, d{};
            EXPECT_EQ(camera.GenerateCameraRay(0u, uint2{100u, 100u}, cam, s, f, o, d, path), 1.0f);
            // A square image: the 4 x 2 gate extended to 4 x 4.
            ExpectNear(o, cam.position[0] + float3{(f.x - 0.5f) * 4.0f + 1.0f, (f.y - 0.5f) * 4.0f - 0.5f, 0.0f},
                       1e-6f, "origin");
            ExpectNear(d, float3{0.0f, 0.0f, -1.0f}, 0.0f, "direction");
            SamplerState ref = Fresh();
            EXPECT_EQ(s.get1D(), ref.get1D()) << "nothing drawn";
        }
    }
}

// The projection and the camera's rays agree: a point on the ray of film
// position f projects back to f times the resolution, for lens shifts,
// orthographic cameras and every film fit on an image of another aspect.
TEST(ThinLensCamera, RasterProjectionAgreesWithTheRays) {
    const ThinLensCamera model;
    CameraPathState path;
    const uint2 resolution{160, 90};
    for (const uint32_t projection : {uint32_t(CAMERA_PROJECTION_PERSPECTIVE), uint32_t(CAMERA_PROJECTION_ORTHOGRAPHIC)})
        for (const uint32_t fit : {FILM_FIT_EXTEND, FILM_FIT_CROP, FILM_FIT_KEEP_HEIGHT, FILM_FIT_KEEP_WIDTH,
                                   FILM_FIT_STRETCH}) {
            SCOPED_TRACE(testing::Message() << "projection " << projection << ", fit " << fit);
            KernelCamera camera = MakeCamera();
            camera.cropAperture = fit;
            camera.panorama = projection;
            camera.filmOffset = float2{0.004f, -0.003f};
            for (const float2 f : {float2{0.5f, 0.5f}, float2{0.1f, 0.9f}, float2{0.95f, 0.2f}}) {
                SamplerState s = Fresh();
                float3 o{}, d{};
                model.GenerateCameraRay(0u, resolution, camera, s, f, o, d, path);
                const float2 r = GetRasterPosition(camera, o + 7.0f * d, 0u, resolution);
                EXPECT_NEAR(r.x, f.x * resolution.x, 5e-3f);
                EXPECT_NEAR(r.y, f.y * resolution.y, 5e-3f);
            }
        }
}

TEST(ThinLensCamera, CropWindowFraming) {
    CameraPathState path;
    // A tile's window remaps film positions: film f of the window (x0, y0,
    // x1, y1) gives the ray of the whole film at x0 + f (x1 - x0).
    KernelCamera full = MakeCamera();
    KernelCamera tile = full;
    tile.frame = compute::float4{0.25f, 0.5f, 0.75f, 1.0f};
    const ThinLensCamera camera{1.5f};
    for (const float2 f : {float2{0.0f, 0.0f}, float2{0.5f, 0.5f}, float2{1.0f, 0.2f}}) {
        SamplerState s = Fresh(), t = Fresh();
        float3 o1{}, d1{}, o2{}, d2{};
        camera.GenerateCameraRay(0u, uint2{50u, 50u}, tile, s, f, o1, d1, path);
        camera.GenerateCameraRay(0u, uint2{50u, 50u}, full, t, float2{0.25f + 0.5f * f.x, 0.5f + 0.5f * f.y}, o2,
                                 d2, path);
        ExpectNear(d1, d2, 1e-6f, "window");
    }
}

TEST(ThinLensCamera, PanoramaDirections) {
    CameraPathState path;
    KernelCamera cam = MakeCamera();
    cam.panorama = 1u;
    cam.position[1] = float3{3.0f, 2.0f, 3.0f};
    const ThinLensCamera camera;
    struct Case {
        float2 film;
        float3 dir;
    };
    for (const Case c : {Case{{0.0f, 0.5f}, {1, 0, 0}}, Case{{0.25f, 0.5f}, {0, 0, 1}}, Case{{0.5f, 0.5f}, {-1, 0, 0}},
                         Case{{0.75f, 0.5f}, {0, 0, -1}}, Case{{0.3f, 0.0f}, {0, -1, 0}}, Case{{0.6f, 1.0f}, {0, 1, 0}}}) {
        SamplerState s = Fresh();
        float3 o{}, d{};
        EXPECT_EQ(camera.GenerateCameraRay(0u, uint2{64u, 32u}, cam, s, c.film, o, d, 0.5f, path), 1.0f);
        ExpectNear(d, c.dir, 1e-5f, "panorama");
        ExpectNear(o, float3{2.0f, 2.0f, 3.0f}, 1e-6f, "shutter midpoint");
    }
}

TEST(ThinLensCamera, FocusPlaneIsSharp) {
    CameraPathState path;
    KernelCamera cam = MakeCamera();
    cam.depthOfField = 1u;
    const ThinLensCamera camera;
    for (const float2 f : {float2{0.5f, 0.5f}, float2{0.1f, 0.8f}}) {
        float3 focus{};
        float spread = 0.0f;
        for (uint32_t i = 0; i < 64; ++i) {
            SamplerState s = Fresh(i);
            float3 o{}, d{};
            ASSERT_EQ(camera.GenerateCameraRay(0u, uint2{300u, 200u}, cam, s, f, o, d, path), 1.0f);
            // The lens point lies within the lens radius f / (2 fstop).
            EXPECT_LE(compute::length(o - cam.position[0]), 0.025f + 1e-6f);
            if (i > 0) spread = std::max(spread, compute::length(o - cam.position[0]));
            // Where the ray meets the plane of focus.
            const float t = (cam.focusDistance - compute::dot(o - cam.position[0], cam.forward[0])) /
                            compute::dot(d, cam.forward[0]);
            const float3 q = o + d * t;
            if (i == 0) focus = q;
            else ExpectNear(q, focus, 1e-4f, "focus point");
        }
        EXPECT_GT(spread, 0.01f); // the lens samples do spread over the lens
    }
}

TEST(ThinLensCamera, BladeApertureAndSecondAperture) {
    KernelCamera cam = MakeCamera();
    cam.apertureBlades = 5u;
    cam.apertureCurve = 0.0f;
    cam.apertureDistance = 0.01f;
    const float r = 0.025f;
    // The lens-plane axes of the test: binormal b = normalize(cross(F, R)),
    // tangent e = cross(F, b); angle pi/5 from e is a sector's middle, where
    // the pentagon reaches r cos(pi/5) = 0.809 r.
    const float3 b = compute::normalize(compute::cross(cam.forward[0], cam.right[0]));
    const float3 e = compute::cross(cam.forward[0], b);
    const float a = 3.1415927f / 5.0f;
    const auto at = [&](float rho) { return cam.position[0] + rho * (std::cos(a) * e + std::sin(a) * b); };
    EXPECT_EQ(ThinLensCamera::LensSampleWeight(cam, at(0.80f * r), cam.forward[0], r), 1.0f);
    EXPECT_EQ(ThinLensCamera::LensSampleWeight(cam, at(0.82f * r), cam.forward[0], r), 0.0f);
    cam.apertureCurve = 1.0f;
    EXPECT_EQ(ThinLensCamera::LensSampleWeight(cam, at(0.82f * r), cam.forward[0], r), 1.0f);
    // The second aperture clips a ray whose point 0.05 along it lies
    // farther than r from the axis.
    cam.apertureDistance = 0.05f;
    EXPECT_EQ(ThinLensCamera::LensSampleWeight(cam, at(0.5f * r), cam.forward[0], r), 1.0f);
    const float3 outward = compute::normalize(cam.forward[0] + 2.0f * (std::cos(a) * e + std::sin(a) * b));
    EXPECT_EQ(ThinLensCamera::LensSampleWeight(cam, at(0.5f * r), outward, r), 0.0f);
}

TEST(ThinLensCamera, DefocusBlurFollowsThinLensFormula) {
    CameraPathState path;
    // Every ray of a film point passes the focus point Q at depth s; at depth
    // z it lies (1 - z / s) (L - P) from the chief ray, L its lens point, so
    // the blur circle there has radius r |1 - z / s| with r = f / (2 fstop):
    // it grows linearly with the aperture.
    KernelCamera cam = MakeCamera();
    cam.depthOfField = 1u;
    const ThinLensCamera camera;
    const float2 film{0.3f, 0.6f};
    struct Case {
        float fstop, depth;
    };
    for (const Case c : {Case{1.0f, 2.0f}, Case{2.0f, 2.0f}, Case{4.0f, 2.0f}, Case{1.0f, 10.0f}, Case{0.5f, 7.0f}}) {
        cam.fstop = c.fstop;
        const float r = cam.focalLength / (2.0f * c.fstop);
        const float expected = r * std::abs(1.0f - c.depth / cam.focusDistance);
        const auto atDepth = [&](const float3 &o, const float3 &d) {
            const float t = (c.depth - compute::dot(o - cam.position[0], cam.forward[0])) /
                            compute::dot(d, cam.forward[0]);
            return o + d * t;
        };
        // The chief ray: the pinhole's direction through the lens centre.
        KernelCamera pinhole = cam;
        pinhole.depthOfField = 0u;
        SamplerState s0 = Fresh();
        float3 oc{}, dc{};
        camera.GenerateCameraRay(0u, uint2{300u, 200u}, pinhole, s0, film, oc, dc, path);
        const float3 centre = atDepth(oc, dc);
        double sumSq = 0.0;
        constexpr uint32_t kRays = 512;
        for (uint32_t i = 0; i < kRays; ++i) {
            SamplerState s = Fresh(i);
            float3 o{}, d{};
            camera.GenerateCameraRay(0u, uint2{300u, 200u}, cam, s, film, o, d, path);
            const float lens = compute::length(o - cam.position[0]);
            const float spread = compute::length(atDepth(o, d) - centre);
            // Exactly proportional to the lens offset ...
            EXPECT_NEAR(spread, lens * std::abs(1.0f - c.depth / cam.focusDistance), 2e-5f + 1e-4f * spread);
            sumSq += double(spread) * spread;
        }
        // ... and over the uniform lens disk E[rho^2] = R^2 / 2.
        const double rms = std::sqrt(sumSq / kRays);
        EXPECT_NEAR(rms, expected / std::sqrt(2.0), 0.06 * expected) << c.fstop << " " << c.depth;
    }
}

TEST(ThinLensCamera, CropWindowTilesReassembleTheImage) {
    CameraPathState path;
    // A 2 x 2 tiling of a 40 x 20 image: each tile renders at 20 x 10 with
    // its window and "targetRatio" 2. Every tile pixel must get the ray of
    // the full image's pixel, for the pinhole and (same lens sample) the thin
    // lens, cropped and fitted gates alike.
    const uint2 full{40u, 20u}, tileSize{20u, 10u};
    for (const uint32_t dof : {0u, 1u})
        for (const uint32_t crop : {0u, 1u}) {
            KernelCamera cam = MakeCamera();
            cam.depthOfField = dof;
            cam.cropAperture = crop;
            const ThinLensCamera whole{0.0f}, tiled{2.0f};
            for (uint32_t ty = 0; ty < 2; ++ty)
                for (uint32_t tx = 0; tx < 2; ++tx) {
                    KernelCamera tile = cam;
                    tile.frame = compute::float4{0.5f * tx, 0.5f * ty, 0.5f * (tx + 1), 0.5f * (ty + 1)};
                    for (uint32_t y = 0; y < tileSize.y; ++y)
                        for (uint32_t x = 0; x < tileSize.x; ++x) {
                            const uint2 px{tx * tileSize.x + x, ty * tileSize.y + y};
                            const uint32_t index = px.y * full.x + px.x;
                            SamplerState a = Fresh(index), b = Fresh(index);
                            float3 o1{}, d1{}, o2{}, d2{};
                            whole.GenerateCameraRay(0u, full, cam, a,
                                                    float2{(px.x + 0.5f) / full.x, (px.y + 0.5f) / full.y}, o1, d1,
                                                    path);
                            tiled.GenerateCameraRay(0u, tileSize, tile, b,
                                                    float2{(x + 0.5f) / tileSize.x, (y + 0.5f) / tileSize.y}, o2,
                                                    d2, path);
                            ExpectNear(o1, o2, 1e-6f, "tile origin");
                            ExpectNear(d1, d2, 1e-6f, "tile direction");
                        }
                }
        }
}

TEST(ThinLensCamera, DiskHelpers) {
    EXPECT_EQ(thin_lens::isInsideEllipsoid(1.0f, 2.5f, 1.0f, 2.0f, 3.0f, 0.5f), 1.0f); // on the boundary
    EXPECT_EQ(thin_lens::isInsideEllipsoid(3.9f, 2.0f, 1.0f, 2.0f, 3.0f, 0.5f), 1.0f);
    EXPECT_EQ(thin_lens::isInsideEllipsoid(3.0f, 2.4f, 1.0f, 2.0f, 3.0f, 0.5f), 0.0f);
    // Radius u.x^(1/k) at angle 4 pi u.y; density (k / 2 pi) t^(k - 2),
    // uniform in area for k = 2.
    float pdf = 0.0f;
    const float2 p = thin_lens::sample(float2{0.25f, 0.125f}, pdf, 2.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(pdf, 1.0f / 3.1415927f);
    const float2 q = thin_lens::sample(float2{0.125f, 0.0f}, pdf, 3.0f);
    EXPECT_NEAR(q.x, 0.5f, 1e-6f);
    EXPECT_NEAR(pdf, 3.0f / 6.2831855f * 0.5f, 1e-6f);
}

TEST(CameraModel, Factory) {
    CameraPathState path;
    // Unknown models fall back to the thin-lens camera.
    for (const int type : {0, 9, -1}) {
        const auto model = CameraModel::GetCameraModel(nullptr, uint2{4u, 4u}, nullptr, type);
        ASSERT_TRUE(model) << type;
        EXPECT_NE(dynamic_cast<ThinLensCamera *>(model.get()), nullptr);
        EXPECT_EQ(model->AccumulationCoefficient(path), 1.0f);
    }
    // The guided physical camera builds its statistics kernels on the
    // device; without one the failure propagates.
    const auto physical = CameraModel::GetCameraModel(&test::TestDevice(), uint2{4u, 4u}, nullptr,
                                                      CAMERA_GUIDED_PHYSICAL);
    EXPECT_NE(dynamic_cast<GuidedPhysicalCamera *>(physical.get()), nullptr);
    EXPECT_THROW(CameraModel::GetCameraModel(nullptr, uint2{4u, 4u}, nullptr, CAMERA_GUIDED_PHYSICAL),
                 std::invalid_argument);
    // The area-ReSTIR camera needs a device and a resource to build its
    // stores and passes; the failure propagates.
    EXPECT_THROW(CameraModel::GetCameraModel(nullptr, uint2{4u, 4u}, nullptr, CAMERA_AREA_RESTIR_THIN_LENS),
                 std::invalid_argument);
    EXPECT_EQ(CameraModel::CameraTypeFromConfig("/nonexistent-folder"), CAMERA_THIN_LENS);
}

} // namespace
} // namespace orvane
