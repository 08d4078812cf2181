// The V-Ray-style material, the multiple-scattering dielectric and the gem
// under the GI-caching integrator, judged by what a user sees: a sphere of
// radius 1 under a white dome of radiance 1 (a furnace: a convex object
// sees nothing but the dome, so the picture is what it reflects and lets
// through of the dome) reads over its disc what the mega-kernel reads; a
// V-Ray mirror mirrors a wall whole; and what GI caching cannot show of a
// refraction it says, once a render.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Internal/Support/LogCapture.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

constexpr uint32_t kSide = 32;
// The camera looks at the sphere from this distance through a film of
// this size at focal length 1.
constexpr float kDistance = 3.0f;
constexpr float kFilm = 1.0f;

// A vray_mat of diffuse colour `diffuse` and a white reflection of the given
// amount, glossiness (roughness 1 - glossiness) and metalness.
std::function<void(GraphNode &)> VRay(float diffuse, float reflection, float glossiness, float metalness = 0.0f,
                                      bool fresnel = true) {
    return [=](GraphNode &n) {
        n.SetValue("diffuse_color", float3{diffuse}, false);
        n.SetValue("reflection", reflection, false);
        n.SetValue("reflection_color", float3{1.0f}, false);
        n.SetValue("reflection_glossiness", glossiness, false);
        n.SetValue("metalness", metalness, false);
        n.SetValue("fresnel_reflections", fresnel ? 1 : 0, false);
    };
}

std::function<void(GraphNode &)> Dielectric(float ior, float roughness) {
    return [=](GraphNode &n) {
        n.SetValue("ior", ior, false);
        n.SetValue("roughness", float2{roughness, roughness}, false);
    };
}

// A clear gem without dispersion.
std::function<void(GraphNode &)> Gem(float ior) {
    return [=](GraphNode &n) { n.SetValue("ior", ior, false); };
}

// The pixels whose centre ray meets the sphere a pixel or more inside its
// outline (the outline's pixels are part dome).
std::vector<uint32_t> DiscPixels() {
    const float rim = std::tan(std::asin(1.0f / kDistance)) / kFilm * static_cast<float>(kSide);
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 0.5f * kSide, dy = static_cast<float>(y) + 0.5f - 0.5f * kSide;
            if (std::hypot(dx, dy) < rim - 1.0f) pixels.push_back(y * kSide + x);
        }
    return pixels;
}

// The sphere of the material under the dome, rendered by the integrator.
std::vector<float4> RenderFurnace(INTEGRATOR_TYPE integrator, const char *type,
                                  const std::function<void(GraphNode &)> &set, int depth, int samples) {
    MegaKernelRender render{integrator};
    render.Settings().depth = depth;
    render.AddNodeMaterial("ball", type, set);
    render.AddSphere("ball", float3{0.0f}, 1.0f, "ball", 48, 96);
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -kDistance}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, kFilm);
    if (!render.Render(kSide, kSide, static_cast<uint32_t>(samples))) return {};
    return render.Download("beauty");
}

struct Reading {
    double mean = 0.0, error = 0.0;
};

// The mean over the disc of a picture's channel average, or of the
// difference of two pictures, and its standard error from the pixels'
// spread.
Reading ReadDisc(const std::vector<float4> &picture, const std::vector<float4> *minus = nullptr) {
    double sum = 0.0, squares = 0.0;
    const std::vector<uint32_t> disc = DiscPixels();
    for (uint32_t i : disc) {
        const auto grey = [i](const std::vector<float4> &p) { return (p[i].x + p[i].y + p[i].z) / 3.0; };
        const double v = grey(picture) - (minus ? grey(*minus) : 0.0);
        sum += v;
        squares += v * v;
    }
    const double n = static_cast<double>(disc.size());
    Reading r;
    r.mean = sum / n;
    r.error = std::sqrt(std::max(0.0, squares / n - r.mean * r.mean) / (n - 1.0));
    return r;
}

// What GI caching shows of the two materials under the dome is what the
// mega-kernel shows: over the disc the two agree within four standard
// errors of their difference, which stay below 1 per cent of the reading
// (a 1 per cent loss fails). Both integrators' direct light is a path
// tracer's estimate, and a smooth V-Ray reflection reflects the dome through
// GI caching's mirror ray, as the standard surface's does (without it the
// smooth reflection over a diffuse of 0.8 read 0.753 for the mega-kernel's
// 0.812, the white metal 0). The dielectric refracts and reflects along the
// camera ray, which passes it by its samples as it passes the standard
// surface's glass, through as many hits as the path tracers' paths: it
// keeps all of the dome's light, as it does for them. (Its camera rays
// passed 8 hits at the most, after which GI caching shaded the ninth as a
// surface, which shows almost nothing of the dome: the ball read 0.951.
// Before that, GI caching made no BSDF of either type, and every sphere read
// 0.) The gem, whose BSDF has no lobe a light sample can meet, goes the
// dielectric's way (it read 0 too); its choice between reflection and
// refraction makes it the noisiest of the cases, hence its samples. (When
// the chain drew its numbers from the generator's first pairs, which follow
// one another over a pixel's samples, its pixels settled up to 20 per cent
// off, the disc 1 per cent high.) The dielectric's and the gem's scenes
// allow 64 bounces, so that the mega-kernel follows their internal
// reflections, which it counts as rough bounces, to the end (at the usual 3
// the dielectric read 0.913).
TEST(GICachingMaterials, ASphereUnderTheDomeReadsWhatTheMegaKernelReads) {
    struct Case {
        const char *what;
        const char *type;
        std::function<void(GraphNode &)> set;
        int depth;
        int samples; // a pixel, enough for 1 per cent to show
    };
    const std::vector<Case> cases{
        {"a V-Ray diffuse of 0.8", "vray_mat", VRay(0.8f, 0.0f, 0.2f), 3, 64},
        {"a V-Ray diffuse of 0.8 under a white reflection of glossiness 0.7", "vray_mat", VRay(0.8f, 1.0f, 0.7f), 3,
         256},
        {"a V-Ray diffuse of 0.8 under a smooth white reflection", "vray_mat", VRay(0.8f, 1.0f, 1.0f), 3, 128},
        {"a smooth white V-Ray metal", "vray_mat", VRay(1.0f, 1.0f, 1.0f, 1.0f), 3, 16},
        {"a white V-Ray metal of glossiness 0.9", "vray_mat", VRay(1.0f, 1.0f, 0.9f, 1.0f), 3, 16},
        {"a smooth white V-Ray reflection without Fresnel", "vray_mat", VRay(0.8f, 1.0f, 1.0f, 0.0f, false), 3, 16},
        {"the dielectric of index 1.5, roughness 0.3", "dielectric", Dielectric(1.5f, 0.3f), 64, 16},
        {"a clear gem of index 1.5", "gem", Gem(1.5f), 64, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int samples = DividedSamples(c.samples);
        const std::vector<float4> reference = RenderFurnace(INTEGRATOR_MEGA_KERNEL, c.type, c.set, c.depth, samples);
        const std::vector<float4> gi = RenderFurnace(INTEGRATOR_GI_CACHING, c.type, c.set, c.depth, samples);
        ASSERT_EQ(reference.size(), size_t{kSide} * kSide);
        ASSERT_EQ(gi.size(), reference.size());
        const Reading expected = ReadDisc(reference), seen = ReadDisc(gi), difference = ReadDisc(gi, &reference);
        // Four standard errors, and a floor for the mirrors, which read the
        // same in both to the last few bits.
        const double noise = 4.0 * difference.error + 1e-5;
        EXPECT_NEAR(difference.mean, 0.0, noise) << seen.mean << " for the mega-kernel's " << expected.mean;
        // With the sanitizers' fraction of the samples (an eighth: 2 to 32
        // a pixel) the noise of GI caching's young, weighted average hides
        // 1 per cent; the agreement within the noise still holds there.
        if (PathDivisor() == 1) {
            EXPECT_LT(noise, 0.01 * expected.mean) << "too noisy to show 1 %";
        }
        ReportStatistic(std::string("GI caching against the mega-kernel: ") + c.what, std::abs(difference.mean), noise);
        std::printf("statistic: %s reads %.4f under GI caching, %.4f under the mega-kernel (difference %.4f +- %.4f)\n",
                    c.what, seen.mean, expected.mean, difference.mean, difference.error);
    }
}

// A smooth V-Ray reflection that reflects all the light it receives, a
// white metal (Fresnel reflections) or a white plain reflection (Fresnel
// reflections off), mirrors a wall of emission 1 behind the camera whole
// near normal incidence (the disc within a quarter of its radius of its
// centre, view cosines above 0.968, whose mirror rays meet the wall): the
// mega-kernel within 1 per cent and its noise; GI caching, which brings the
// wall through its secondary filter weighed by its reflection's colour,
// within 1 per cent (the wall's reflected edge, at 0.67 of the radius, lies
// some 9 pixels of the filter away). The plain reflection's colour is its
// own, not the dielectric Fresnel of its IOR (it read 0.04).
TEST(GICachingMaterials, ASmoothVRayReflectionMirrorsAWallWhole) {
    struct Case {
        const char *what;
        std::function<void(GraphNode &)> set;
    };
    const uint32_t side = 64;
    for (const Case &c : {Case{"a white metal", VRay(1.0f, 1.0f, 1.0f, 1.0f)},
                          Case{"a white reflection without Fresnel", VRay(0.8f, 1.0f, 1.0f, 0.0f, false)}}) {
        for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_GI_CACHING}) {
            SCOPED_TRACE(std::string(c.what) + " under " + IntegratorName(integrator));
            MegaKernelRender render{integrator};
            render.AddNodeMaterial("ball", "vray_mat", c.set);
            render.AddMaterial("wall", SurfaceSpec{float3{0.0f}, float3{1.0f}});
            render.AddSphere("ball", float3{0.0f}, 1.0f, "ball", 48, 96);
            render.AddSquareZ("wall", -kDistance - 2.0f, 50.0f, float3{0.0f, 0.0f, 1.0f}, "wall");
            render.SetCamera(float3{0.0f, 0.0f, -kDistance}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f},
                             kFilm);
            ASSERT_TRUE(render.Render(side, side, static_cast<uint32_t>(DividedSamples(16))));
            const std::vector<float4> picture = render.Download("beauty");
            // The disc's radius in pixels, and the mean over its centre.
            const float radius = std::tan(std::asin(1.0f / kDistance)) / kFilm * static_cast<float>(side);
            double sum = 0.0, squares = 0.0;
            int n = 0;
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = 0; x < side; ++x) {
                    const float dx = static_cast<float>(x) + 0.5f - 0.5f * side;
                    const float dy = static_cast<float>(y) + 0.5f - 0.5f * side;
                    if (std::hypot(dx, dy) >= 0.25f * radius) continue;
                    const float4 &p = picture[size_t{y} * side + x];
                    const double v = (p.x + p.y + p.z) / 3.0;
                    sum += v;
                    squares += v * v;
                    ++n;
                }
            ASSERT_GT(n, 1);
            const double mean = sum / n;
            const double error = std::sqrt(std::max(0.0, squares / n - mean * mean) / (n - 1));
            const double bound = integrator == INTEGRATOR_GI_CACHING ? 0.01 : 0.01 + 4.0 * error;
            EXPECT_NEAR(mean, 1.0, bound) << mean << " +- " << error;
            ReportStatistic(std::string(IntegratorName(integrator)) + ": " + c.what + " mirrors a wall",
                            std::abs(mean - 1.0), bound);
            std::printf("statistic: %s: %s mirrors %.4f (+- %.4f) of a wall of emission 1 head-on\n",
                        IntegratorName(integrator), c.what, mean, error);
        }
    }
}

// How often `text` holds `part`.
int Occurrences(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Where a mirror ray meets a surface that refracts (here the dielectric
// ball beside a V-Ray sphere, which mirrors it), GI caching shades it as a
// surface, which shows its reflection alone: it says so once a render,
// naming the material and the integrator, and names no other material (the
// V-Ray sphere, which it shades in full). The mega-kernel, which follows
// every path through the dielectric, says nothing.
TEST(GICachingMaterials, WhatItCannotShowOfARefractionItSaysOnceARender) {
    const std::string warning = "GI caching (integrator 4): the material \"clear\" refracts along camera rays only";
    for (const INTEGRATOR_TYPE integrator : {INTEGRATOR_GI_CACHING, INTEGRATOR_MEGA_KERNEL}) {
        SCOPED_TRACE(IntegratorName(integrator));
        MegaKernelRender render{integrator};
        render.AddNodeMaterial("clear", "dielectric", Dielectric(1.5f, 0.3f));
        render.AddNodeMaterial("plastic", "vray_mat", VRay(0.8f, 1.0f, 0.9f));
        render.AddSphere("ball", float3{0.0f}, 1.0f, "clear");
        render.AddSphere("other", float3{2.5f, 0.0f, 0.0f}, 1.0f, "plastic");
        render.AddDomeLight("sky", float3{1.0f});
        render.SetCamera(float3{0.0f, 0.0f, -kDistance}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, kFilm);
        for (int pass = 0; pass < 2; ++pass) {
            LogCapture log;
            ASSERT_TRUE(render.Render(16, 16, 2));
            const std::string text = log.Text();
            EXPECT_EQ(Occurrences(text, warning), integrator == INTEGRATOR_GI_CACHING ? 1 : 0) << text;
            EXPECT_EQ(Occurrences(text, "\"plastic\""), 0) << text;
        }
    }
}

// A surface seen through glass sees the lights as the path tracers' paths do
// after a specular bounce: they take the lights' specular multiplier there,
// and so does GI caching (it took the diffuse one, as at a surface the camera
// ray meets first). A white lambert floor seen through a clear pane of index
// 1 under a dome of diffuse share 0.5 and specular share 1 reads what the
// mega-kernel reads, about 1 (0.5 before), within four standard errors of
// the difference and 2 per cent.
TEST(GICachingMaterials, ASurfaceSeenThroughGlassTakesTheLightsSpecularShare) {
    const auto render = [](INTEGRATOR_TYPE integrator) {
        MegaKernelRender scene{integrator};
        scene.Settings().depth = 8;
        scene.AddLambert("floor", float3{1.0f});
        scene.AddNodeMaterial("pane", "standard_surface", [](GraphNode &n) {
            n.SetValue("base", 0.0f, false);
            n.SetValue("specular", 1.0f, false);
            n.SetValue("specular_IOR", 1.0f, false);
            n.SetValue("specular_roughness", 0.0f, false);
            n.SetValue("transmission", 1.0f, false);
        });
        scene.AddSquareZ("floor", 0.0f, 50.0f, float3{0.0f, 0.0f, 1.0f}, "floor");
        scene.AddSquareZ("pane", 2.5f, 0.3f, float3{0.0f, 0.0f, 1.0f}, "pane");
        std::shared_ptr<Light> light = Light::CreateLight("sky");
        light->type = Light::DOME;
        light->color = float4{1.0f, 1.0f, 1.0f, 0.0f};
        light->intensity = 1.0f;
        light->multipliers = float4{0.5f, 1.0f, 1.0f, 0.0f};
        light->ApplyNode();
        {
            auto guard = scene.GetScene().BeginEditing();
            scene.GetScene().AddLight(std::move(light));
        }
        scene.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
        EXPECT_TRUE(scene.Render(16, 16, static_cast<uint32_t>(DividedSamples(64))));
        return scene.Download("beauty");
    };
    const std::vector<float4> traced = render(INTEGRATOR_MEGA_KERNEL), cached = render(INTEGRATOR_GI_CACHING);
    ASSERT_EQ(traced.size(), cached.size());
    double sum = 0.0, squares = 0.0, reference = 0.0;
    for (size_t i = 0; i < traced.size(); ++i) {
        const double d = cached[i].x - traced[i].x;
        sum += d;
        squares += d * d;
        reference += traced[i].x;
    }
    const double n = static_cast<double>(traced.size());
    const double mean = sum / n, error = std::sqrt(std::max(0.0, squares / n - mean * mean) / (n - 1.0));
    reference /= n;
    std::printf("statistic: through the pane the mega-kernel reads %.4f, GI caching %.4f (+- %.2g)\n", reference,
                reference + mean, error);
    EXPECT_GT(reference, 0.9) << "the mega-kernel takes the specular share through the pane";
    EXPECT_NEAR(mean, 0.0, 4.0 * error + 0.02 * reference) << "GI caching against the mega-kernel";
}

} // namespace
} // namespace orvane::test
