// The progressive thin-lens camera: hand gradients against finite
// differences, the raster projection,
// the shutter-time variant, the estimate of a defocused highlight that
// must converge to the thin-lens camera's while the camera learns, and the
// learned branch's image of it, column by column.

#include "Integrator/Internal/CameraModel/ProgressiveThinLensCamera.h"
#include "Integrator/Internal/CameraModel/CameraTestSupport.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/Camera.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::uint2;

TEST(ProgressiveThinLensCamera, PolynomialGradientMatchesFiniteDifferences) {
    std::mt19937 rng{7u};
    std::uniform_real_distribution<float> small{-0.3f, 0.3f};
    for (int trial = 0; trial < 6; ++trial) {
        float theta[24];
        for (float &t : theta) t = small(rng);
        const float4 sphere{0.2f, -0.1f, -3.0f, 0.8f + 0.1f * static_cast<float>(trial)};
        const float2 x{small(rng), small(rng)};
        const float3 P{0.3f + small(rng), small(rng), -3.0f + small(rng)};
        const float v = 2.5f;
        float gradient[24];
        progressive_camera::PolynomialLossGradient(theta, sphere, x, P, v, gradient);
        for (int k = 0; k < 24; ++k) {
            float tp[24], tm[24];
            const float h = 1e-2f;
            for (int j = 0; j < 24; ++j) tp[j] = tm[j] = theta[j];
            tp[k] += h;
            tm[k] -= h;
            const double fd = (static_cast<double>(progressive_camera::PolynomialLoss(tp, sphere, x, P, v)) -
                               progressive_camera::PolynomialLoss(tm, sphere, x, P, v)) /
                              (2.0 * h);
            EXPECT_NEAR(gradient[k], fd, 2e-2 * std::max(1.0, std::abs(fd))) << "trial " << trial << " k " << k;
        }
    }
}

TEST(ProgressiveThinLensCamera, SelectionGradientMatchesFiniteDifferences) {
    const float3 records[] = {{0.5f, 2.0f, 0.0f}, {0.5f, 0.1f, 1.5f}, {3.0f, 40.0f, -1.0f}, {1.0f, 1.0f, 0.3f}};
    for (const float3 &r : records) {
        const double h = 1e-3;
        const float3 rp{r.x, r.y, r.z + static_cast<float>(h)}, rm{r.x, r.y, r.z - static_cast<float>(h)};
        const double fd = (static_cast<double>(progressive_camera::SelectionLoss(rp, 3.0f)) -
                           progressive_camera::SelectionLoss(rm, 3.0f)) /
                          (2.0 * h);
        EXPECT_NEAR(progressive_camera::SelectionLossGradient(r, 3.0f), fd, 2e-3 * std::max(1.0, std::abs(fd)));
    }
}

KernelCamera MakeCamera() {
    KernelCamera c = test::MakeFilmBackCamera(float3{0.0f, 0.0f, 0.0f});
    c.frame = float4{0.0f, 0.0f, 1.0f, 1.0f};
    c.fstop = 0.1f; // lens radius 0.25: strong defocus
    c.focusDistance = 10.0f;
    c.depthOfField = 1u;
    c.cropAperture = 1u;
    return c;
}

const Sampler &PathSampler() {
    static const auto gen = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0, &test::TestDevice(), nullptr);
    return *gen;
}

TEST(ProgressiveThinLensCamera, RasterPositionInvertsThePinholeRay) {
    CameraPathState path;
    KernelCamera cam = MakeCamera();
    cam.depthOfField = 0u;
    cam.forward[0] = normalize(float3{0.2f, -0.1f, -1.0f});
    cam.right[0] = normalize(cross(cam.forward[0], float3{0.0f, 1.0f, 0.0f}));
    cam.up[0] = cross(cam.right[0], cam.forward[0]);
    cam.position[0] = float3{1.0f, 2.0f, 3.0f};
    ProgressiveThinLensCamera camera{&test::TestDevice(), uint2{64u, 32u}};
    for (const float2 film : {float2{0.5f, 0.5f}, float2{0.1f, 0.8f}, float2{0.97f, 0.03f}}) {
        SamplerState s = PathSampler().init(uint2{1u, 1u}, 0u, 1u);
        float3 o, d;
        EXPECT_EQ(camera.GenerateCameraRay(0u, uint2{64u, 32u}, cam, s, film, o, d, path), 1.0f);
        const float2 back = progressive_camera::GetRasterPosition(cam, o + d * 7.0f, 0u, 2.0f);
        EXPECT_NEAR(back.x, film.x, 1e-4f);
        EXPECT_NEAR(back.y, film.y, 1e-4f);
    }
    EXPECT_THROW((ProgressiveThinLensCamera{&test::TestDevice(), uint2{0u, 4u}}), std::invalid_argument);
}

TEST(ProgressiveThinLensCamera, ShutterTimeRaysAreThinLensRaysThatTeachNothing) {
    CameraPathState path;
    const KernelCamera cam = MakeCamera();
    ProgressiveThinLensCamera camera{&test::TestDevice(), uint2{8u, 8u}};
    const ThinLensCamera thin;
    camera.PreSampling(0u, nullptr, &cam);
    SamplerState a = PathSampler().init(uint2{3u, 3u}, 0u, 1u), b = a;
    float3 o1, d1, o2, d2;
    const float w1 = camera.GenerateCameraRay(0u, uint2{8u, 8u}, cam, a, float2{0.3f, 0.6f}, o1, d1, 0.5f, path);
    const float w2 = thin.GenerateCameraRay(0u, uint2{8u, 8u}, cam, b, float2{0.3f, 0.6f}, o2, d2, 0.5f, path);
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(o1.x, o2.x);
    EXPECT_EQ(d1.z, d2.z);
    ShaderGlobals sg;
    sg.position = float3{0.3f, 0.0f, -2.0f};
    camera.SurfaceEvent(sg, SurfaceClosure{}, path);
    EXPECT_EQ(camera.AccumulationCoefficient(path), 1.0f);
    camera.InKernelFinalize(0u, cam, float3{100.0f, 100.0f, 100.0f}, path);
    float total = 0.0f;
    for (size_t k = 0; k < camera.CellWeights().size(); ++k) total += camera.CellWeights().read(k).x;
    EXPECT_EQ(total, 0.0f);
}

// A camera whose learned state is the one component `sphere` and a
// selection logit of 30 at every pixel (a learned share of 1 uncapped).
void LearnOneLobe(ProgressiveThinLensCamera &camera, const KernelCamera &cam, const float4 &sphere) {
    camera.PreSampling(0u, nullptr, &cam);
    camera.ComponentGaussians().write(0, sphere);
    camera.ComponentCountBuffer().write(0, 1u);
    for (size_t i = 0; i < camera.SelectionLogits().size(); ++i) camera.SelectionLogits().write(i, 30.0f);
}

TEST(ProgressiveThinLensCamera, LearnedSamplingIsBoundedAndFallsBackToTheLens) {
    CameraPathState path;
    // One huge lobe around the focus point: nearly every learned line misses
    // the lens. With the selection probability at its cap each ray still
    // ends, after at most kMaxLensAttempts rejections, on the lens; about
    // one ray in five (0.9^16) takes that fallback.
    const KernelCamera cam = MakeCamera();
    ProgressiveThinLensCamera camera{&test::TestDevice(), uint2{4u, 4u}};
    LearnOneLobe(camera, cam, float4{0.0f, 0.0f, -10.0f, 50.0f});
    const float R = cam.focalLength / (2.0f * cam.fstop);
    int fallbacks = 0;
    for (uint32_t k = 0; k < 200; ++k) {
        SamplerState s = PathSampler().init(uint2{1u, 2u}, k, 1u);
        float3 o, d;
        const float weight = camera.GenerateCameraRay(0u, uint2{4u, 4u}, cam, s, float2{0.4f, 0.6f}, o, d, path);
        const float coefficient = camera.AccumulationCoefficient(path);
        ASSERT_TRUE(std::isfinite(weight));
        EXPECT_LE(length(o - cam.position[0]), R * 1.0001f);
        EXPECT_NEAR(length(d), 1.0f, 1e-5f);
        EXPECT_GE(coefficient, 1.0f);
        EXPECT_LE(coefficient, 1.0f + ProgressiveThinLensCamera::kMaxLensAttempts);
        if (coefficient == 1.0f + ProgressiveThinLensCamera::kMaxLensAttempts) {
            EXPECT_EQ(weight, 1.0f);
            ++fallbacks;
        }
    }
    EXPECT_GT(fallbacks, 10);
}

TEST(ProgressiveThinLensCamera, SaturatedLogitsKeepAUniformShareOfLensSamples) {
    CameraPathState path;
    // A small lobe on the axis in front of the focus point: its lines cover
    // the lens centre. Logits of 30 would make the learned share 1 and leave
    // the lens rim to nothing; capped, rim samples come from the uniform
    // share at a weight of at most 1 / (1 - kMaxSelectionProbability).
    const KernelCamera cam = MakeCamera();
    ProgressiveThinLensCamera camera{&test::TestDevice(), uint2{4u, 4u}};
    LearnOneLobe(camera, cam, float4{0.0f, 0.0f, -2.0f, 0.05f});
    const float bound = 1.0f / (1.0f - ProgressiveThinLensCamera::kMaxSelectionProbability);
    float largest = 0.0f, smallest = bound;
    for (uint32_t k = 0; k < 400; ++k) {
        SamplerState s = PathSampler().init(uint2{1u, 2u}, k, 1u);
        float3 o, d;
        const float weight = camera.GenerateCameraRay(0u, uint2{4u, 4u}, cam, s, float2{0.5f, 0.5f}, o, d, path);
        ASSERT_TRUE(std::isfinite(weight));
        largest = std::max(largest, weight);
        smallest = std::min(smallest, weight);
    }
    EXPECT_LE(largest, bound * 1.0001f);
    EXPECT_GT(largest, 0.5f * bound); // rim samples of the uniform share
    EXPECT_LT(smallest, 1.0f);        // centre samples of the lobe
}

// ---- convergence on a defocused highlight ----------------------------------------

// An emitting sphere well in front of the focus plane, in front of a dim
// wall at the focus distance, plain or (stripe > 0) in vertical stripes of
// that width, alternately 1.8 and 0.2 times its radiance.
struct Scene {
    float3 centre{0.25f, 0.1f, -2.0f};
    float radius = 0.2f;
    float bright = 60.0f;
    float wall = 0.5f;
    float stripe = 0.0f;

    // Radiance along the ray and the first hit.
    float Trace(const float3 &o, const float3 &d, float3 &hit) const {
        const float3 oc = o - centre;
        const float b = dot(oc, d), c = dot(oc, oc) - radius * radius;
        const float disc = b * b - c;
        if (disc >= 0.0f) {
            const float t = -b - std::sqrt(disc);
            if (t > 0.0f) {
                hit = o + d * t;
                return bright;
            }
        }
        if (d.z < 0.0f) {
            hit = o + d * ((-10.0f - o.z) / d.z);
            if (!(stripe > 0.0f)) return wall;
            const bool odd = static_cast<int64_t>(std::floor(hit.x / stripe)) % 2 != 0;
            return wall * (odd ? 0.2f : 1.8f);
        }
        return 0.0f;
    }
};

struct Estimate {
    double mean = 0.0, standardError = 0.0;
};

// Per-pixel sums of the sample values v (radiance times camera weight) and
// of the accumulation coefficients N; the pixel estimate is sum v / sum N,
// as the film normalizes it.
struct PixelSums {
    double v = 0.0, v2 = 0.0, n = 0.0, n2 = 0.0, vn = 0.0, count = 0.0;
};

// Renders `passes` one-sample passes of a w x h image with `camera`, the
// per-pixel sums. With `learn` the camera learns as under an integrator
// (its sampling hooks and its end-of-path hook run); without, it samples
// with the state it holds.
std::vector<PixelSums> RenderSums(CameraModel &camera, const KernelCamera &cam, uint32_t w, uint32_t h,
                                  uint32_t passes, uint32_t seed, bool learn = true, const Scene &scene = {}) {
    std::vector<PixelSums> sums(w * h);
    compute::Stream stream = test::TestDevice().create_stream();
    auto shader = test::TestDevice().compile<2>([&](uint32_t pass) {
        const uint2 pixel(compute::dispatch_x(), compute::dispatch_y());
        SamplerState sampler = PathSampler().init(pixel, pass + seed, 1u);
        const float2 film{(static_cast<float>(pixel.x) + 0.5f) / static_cast<float>(w),
                          (static_cast<float>(pixel.y) + 0.5f) / static_cast<float>(h)};
        float3 o, d;
        CameraPathState path;
        const float cameraWeight = camera.GenerateCameraRay(pass, uint2{w, h}, cam, sampler, film, o, d, path);
        float3 hit;
        const float L = scene.Trace(o, d, hit);
        if (L > 0.0f) {
            ShaderGlobals sg;
            sg.position = hit;
            camera.SurfaceEvent(sg, SurfaceClosure{}, path);
        }
        const double coefficient = camera.AccumulationCoefficient(path);
        const float3 radiance{L * cameraWeight, L * cameraWeight, L * cameraWeight};
        PixelSums &p = sums[pixel.y * w + pixel.x]; // one thread per pixel
        const double v = radiance.x;
        p.v += v, p.v2 += v * v, p.n += coefficient, p.n2 += coefficient * coefficient, p.vn += v * coefficient;
        p.count += 1.0;
        if (learn) camera.InKernelFinalize(pass, cam, radiance, path);
    });
    for (uint32_t pass = 0; pass < passes; ++pass) {
        if (learn) camera.PreSampling(pass, &stream, &cam);
        stream << shader(pass).dispatch(w, h);
        if (learn) camera.PostSampling(pass, &stream, &cam);
    }
    return sums;
}

// Whether pixel (x, y) sees the highlight's blur.
bool SeesTheHighlight(const KernelCamera &cam, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    const Scene scene;
    const float2 centre = progressive_camera::GetRasterPosition(cam, scene.centre, 0u, static_cast<float>(w) / h);
    const float2 film{(x + 0.5f) / w, (y + 0.5f) / h};
    return length((film - centre) * float2{static_cast<float>(w) / h, 1.0f}) < 0.3f;
}

// Adds pixel p's estimate sum v / sum N to e (the sum of the estimates in
// e.mean, of their variances by the delta method in `variance`).
void AddPixel(const PixelSums &p, Estimate &e, double &variance) {
    const double ratio = p.v / p.n, meanN = p.n / p.count;
    // Rounding may leave a noiseless pixel's residual a little below 0.
    const double residual = std::max(0.0, (p.v2 - 2.0 * ratio * p.vn + ratio * ratio * p.n2) / p.count);
    e.mean += ratio;
    variance += residual / (p.count * meanN * meanN);
}

// The mean of the pixel estimates over the pixels that see the highlight's
// blur, with its standard error.
Estimate Render(CameraModel &camera, const KernelCamera &cam, uint32_t w, uint32_t h, uint32_t passes,
                uint32_t seed) {
    const std::vector<PixelSums> sums = RenderSums(camera, cam, w, h, passes, seed);
    Estimate e;
    double variance = 0.0;
    int pixels = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (!SeesTheHighlight(cam, w, h, x, y)) continue;
            AddPixel(sums[y * w + x], e, variance);
            ++pixels;
        }
    EXPECT_GT(pixels, 20);
    e.mean /= pixels;
    e.standardError = std::sqrt(variance) / pixels;
    return e;
}

// Per column, the mean of its pixels' estimates, with its standard error.
std::vector<Estimate> Columns(const std::vector<PixelSums> &sums, uint32_t w, uint32_t h) {
    std::vector<Estimate> columns(w);
    for (uint32_t x = 0; x < w; ++x) {
        double variance = 0.0;
        for (uint32_t y = 0; y < h; ++y) AddPixel(sums[y * w + x], columns[x], variance);
        columns[x].mean /= h;
        columns[x].standardError = std::sqrt(variance) / h;
    }
    return columns;
}

TEST(ProgressiveThinLensCamera, EstimateConvergesToTheThinLensCamera) {
    const KernelCamera cam = MakeCamera();
    constexpr uint32_t w = 48, h = 32, passes = 96;
    ThinLensCamera thin;
    const Estimate reference = Render(thin, cam, w, h, 2 * passes, 1000u);

    ProgressiveThinLensCamera camera{&test::TestDevice(), uint2{w, h}};
    const Estimate learned = Render(camera, cam, w, h, passes, 0u);
    // The camera has found the highlight and trained its selection.
    EXPECT_GE(camera.ComponentCount(), 1u);
    double logitSum = 0.0;
    for (size_t i = 0; i < camera.SelectionLogits().size(); ++i) logitSum += std::abs(camera.SelectionLogits().read(i));
    EXPECT_GT(logitSum, 0.0);
    const double tolerance = 4.0 * std::hypot(reference.standardError, learned.standardError);
    EXPECT_NEAR(learned.mean, reference.mean, tolerance)
        << "reference " << reference.mean << " +- " << reference.standardError << ", learned " << learned.mean
        << " +- " << learned.standardError;
}


// The learned branch alone, against the thin lens, column by column: with
// one lobe on the highlight and the learned share at its cap, nine lens
// samples in ten at the pixels whose blur holds the highlight try the
// lobe's lines through the pixel's focus point, so the branch makes most of
// the highlight's blur and of the wall around it; the lines that pass
// beside the ball meet the wall in focus, whose stripes (two columns wide)
// show where they land. Every
// column and the image's mean must match the thin lens's within the noise
// (a false-failure rate of about 1e-6 a comparison): a learned branch that
// spread its rays over a few columns would wash out the stripes, one that
// weighed its samples a little low would darken the blur.
TEST(ProgressiveThinLensCamera, LearnedBranchRendersTheThinLensImageColumnByColumn) {
    const KernelCamera cam = MakeCamera();
    constexpr uint32_t w = 48, h = 32, passes = 256;
    Scene scene;
    // Two columns at the wall: the film is 0.036 wide at a focal length of
    // 0.05, so 48 columns span 7.2 at the focus distance of 10.
    scene.stripe = 2.0f * 7.2f / static_cast<float>(w);
    ThinLensCamera thin;
    const std::vector<Estimate> reference =
        Columns(RenderSums(thin, cam, w, h, passes, 5000u, true, scene), w, h);
    ProgressiveThinLensCamera camera{&test::TestDevice(), uint2{w, h}};
    // The lobe is three times the ball's size: most of its lines pass beside
    // the ball and meet the wall at the pixel's focus point.
    LearnOneLobe(camera, cam, float4{scene.centre.x, scene.centre.y, scene.centre.z, 3.0f * scene.radius});
    const std::vector<Estimate> learned = Columns(RenderSums(camera, cam, w, h, passes, 0u, false, scene), w, h);
    constexpr double kZ = 4.9; // two-sided normal quantile at 1e-6
    double referenceSum = 0.0, learnedSum = 0.0, variance = 0.0;
    for (uint32_t x = 0; x < w; ++x) {
        const Estimate &a = reference[x], &b = learned[x];
        referenceSum += a.mean, learnedSum += b.mean;
        variance += a.standardError * a.standardError + b.standardError * b.standardError;
        EXPECT_NEAR(b.mean, a.mean, kZ * std::hypot(a.standardError, b.standardError) + 1e-6 * a.mean)
            << "column " << x << ": thin lens " << a.mean << " +- " << a.standardError << ", learned " << b.mean
            << " +- " << b.standardError;
    }
    std::printf("image mean: thin lens %.4f, learned branch %.4f +- %.4f\n", referenceSum / w, learnedSum / w,
                std::sqrt(variance) / w);
    EXPECT_NEAR(learnedSum, referenceSum, kZ * std::sqrt(variance))
        << "the image's light: thin lens " << referenceSum / w << ", learned " << learnedSum / w;
}

} // namespace
} // namespace orvane
