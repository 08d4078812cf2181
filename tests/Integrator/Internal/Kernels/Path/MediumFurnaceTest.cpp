// Media and subsurface scattering rendered whole, against closed forms and
// independent estimates:
// - white furnaces: under a uniform environment of radiance 1 a medium of
//   albedo 1 (a slab of a NanoVDB density grid, or a mesh-bounded ball) loses
//   no light and renders 1 everywhere, whatever its density and phase, the
//   light sampler and the integrator; so does a white ball inside a white
//   medium, and a sphere of subsurface weight 1 and white subsurface colour,
//   walked uniformly or guided;
// - an absorbing slab of extinction sigma and thickness d passes
//   e^(-sigma d) of the sky;
// - a medium lit by a rect light, and one lit by the sky and shadowed by a
//   wall behind it, rendered to single scattering only, agree with the
//   single-scattering integrals computed here by quadrature.

#include "Integrator/Internal/Support/RenderAgreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr float kPi = 3.14159265f;

// A box volume [lower, upper] of unit density read from a NanoVDB grid.
void AddFogBox(MegaKernelRender &render, const std::string &material, const float3 &lower = float3{-1.0f},
               const float3 &upper = float3{1.0f}) {
    AddVolumeBox(render, "fog", lower, upper, material);
}

// The slab |z| <= 0.5 (wide enough in x and y that every camera ray below
// crosses it face to face).
void AddFogSlab(MegaKernelRender &render, const std::string &material) {
    AddFogBox(render, material, float3{-4.0f, -4.0f, -0.5f}, float3{4.0f, 4.0f, 0.5f});
}

// A mesh-bounded ball of radius 1 around the origin.
void AddMeshMedium(MegaKernelRender &render, const std::string &material) {
    AddMeshVolume(render, "cloud", float3{0.0f}, 1.0f, material);
}

// Sampling needs some surface in the scene: a black square behind the
// camera, which no camera ray meets.
void AddSurfaceBehind(MegaKernelRender &render) {
    render.AddMaterial("black", {float3{0.0f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("behind", -20.0f, 0.5f, float3{0.0f, 0.0f, -1.0f}, "black");
}

// Mean of one channel of the pixels and its standard error from their
// spread (every pixel has the same expectation).
struct PixelMean {
    double mean = 0.0;
    double error = 0.0;
};
PixelMean MeanOf(const std::vector<float4> &pixels, int channel) {
    double sum = 0.0, sum2 = 0.0;
    for (const float4 &p : pixels) {
        sum += p[channel];
        sum2 += static_cast<double>(p[channel]) * p[channel];
    }
    const double n = static_cast<double>(pixels.size());
    const double mean = sum / n;
    return {mean, std::sqrt(std::max(0.0, sum2 / n - mean * mean) / (n - 1.0))};
}

// The camera on the axis at z = -4 looking along +z: a narrow film sees only
// the middle of the ball or the slab.
void LookAlongZ(MegaKernelRender &render, float filmSize) {
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, filmSize);
}

enum class Medium { slab, ball };

const char *IntegratorName(INTEGRATOR_TYPE t) { return t == INTEGRATOR_WAVEFRONT ? "Wavefront" : "MegaKernel"; }

const char *SamplerName(LIGHT_SAMPLER_TYPE t) {
    switch (t) {
    case LIGHT_SAMPLER_UNIFORM: return "Uniform";
    case LIGHT_SAMPLER_ADAPTIVE: return "Adaptive";
    case LIGHT_SAMPLER_BVH: return "BVH";
    case LIGHT_SAMPLER_BVH_RIS: return "BVHRIS";
    default: return "Default";
    }
}


// ---- white furnaces ----------------------------------------------------------------

struct ScatteringCase {
    Medium medium;
    float sigma;
    float g;
    LIGHT_SAMPLER_TYPE sampler;
    INTEGRATOR_TYPE integrator;
};

// Names carry ten times sigma and g.
std::string ScatteringName(const ScatteringCase &c) {
    return std::string{c.medium == Medium::slab ? "Slab" : "Ball"} + "Sigma" +
           std::to_string(static_cast<int>(c.sigma * 10.0f)) + "G" + std::to_string(static_cast<int>(c.g * 10.0f)) +
           SamplerName(c.sampler) + IntegratorName(c.integrator);
}

class MediumFurnace : public ::testing::TestWithParam<ScatteringCase> {};

// Light enters the medium from the sky and, nothing being absorbed, leaves it
// again whatever the number of scattering events: the pixels read 1 within
// their noise. (A path that scatters gathers the sky by light sampling only,
// so a sampler that cannot reach the dome from inside a medium, or a tracer
// that stops walking media after a few bounces, reads the transmittance
// e^(-sigma d) instead.)
TEST_P(MediumFurnace, AWhiteMediumVanishes) {
    const ScatteringCase c = GetParam();
    MegaKernelRender render{c.integrator};
    render.Settings().depth = 256;
    render.Settings().lightSamplerType = c.sampler;
    AddVolumeMaterial(render, "white", float3{1.0f}, c.sigma, c.g);
    if (c.medium == Medium::slab) AddFogSlab(render, "white");
    else AddMeshMedium(render, "white");
    AddSurfaceBehind(render);
    render.AddDomeLight("sky", float3{1.0f});
    LookAlongZ(render, 0.3f);
    ASSERT_TRUE(render.Render(8, 8, 512));
    const std::vector<float4> beauty = render.Download("beauty");
    for (int ch = 0; ch < 3; ++ch) {
        const PixelMean m = MeanOf(beauty, ch);
        EXPECT_NEAR(m.mean, 1.0, 4.0 * m.error + 1e-3) << "channel " << ch << ", standard error " << m.error;
        EXPECT_LT(m.error, 0.03) << "the estimate is tight enough to tell";
    }
}

std::vector<ScatteringCase> ScatteringCases() {
    // Every light sampler, each with one medium; the default sampler with
    // slab and ball, thin and thick, isotropic and forward-scattering.
    std::vector<ScatteringCase> cases;
    for (INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        const ScatteringCase table[] = {
            {Medium::slab, 0.5f, 0.0f, LIGHT_SAMPLER_AUTO, integrator},
            {Medium::slab, 4.0f, 0.7f, LIGHT_SAMPLER_AUTO, integrator},
            {Medium::ball, 1.0f, 0.0f, LIGHT_SAMPLER_AUTO, integrator},
            {Medium::ball, 4.0f, 0.7f, LIGHT_SAMPLER_AUTO, integrator},
            {Medium::slab, 1.0f, 0.7f, LIGHT_SAMPLER_UNIFORM, integrator},
            {Medium::ball, 2.0f, 0.0f, LIGHT_SAMPLER_ADAPTIVE, integrator},
            {Medium::slab, 2.0f, 0.7f, LIGHT_SAMPLER_BVH, integrator},
            {Medium::ball, 0.5f, 0.7f, LIGHT_SAMPLER_BVH_RIS, integrator},
        };
        cases.insert(cases.end(), std::begin(table), std::end(table));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Media, MediumFurnace, ::testing::ValuesIn(ScatteringCases()),
                         [](const auto &info) { return ScatteringName(info.param); });

class SurfaceInMediumFurnace : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

// A white diffuse ball inside a white medium: light sampled at the ball is
// charged the medium's transmittance, light found by the ball's BSDF crosses
// the medium by the walk, and both meet the medium's own scattering; nothing
// absorbs, so the pixels read 1.
TEST_P(SurfaceInMediumFurnace, AWhiteBallInAWhiteMediumVanishes) {
    MegaKernelRender render{GetParam()};
    render.Settings().depth = 256;
    AddVolumeMaterial(render, "white", float3{1.0f}, 1.0f, 0.3f);
    AddFogBox(render, "white", float3{-2.0f}, float3{2.0f});
    render.AddMaterial("diffuse", {float3{1.0f}, float3{0.0f}, 1.0f});
    render.AddSphere("ball", float3{0.0f}, 0.7f, "diffuse");
    render.AddDomeLight("sky", float3{1.0f});
    LookAlongZ(render, 0.3f);
    ASSERT_TRUE(render.Render(8, 8, 128));
    const std::vector<float4> beauty = render.Download("beauty");
    for (int ch = 0; ch < 3; ++ch) {
        const PixelMean m = MeanOf(beauty, ch);
        EXPECT_NEAR(m.mean, 1.0, 4.0 * m.error + 1e-3) << "channel " << ch << ", standard error " << m.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Integrators, SurfaceInMediumFurnace,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT),
                         [](const auto &info) { return std::string{IntegratorName(info.param)}; });

// ---- absorption ------------------------------------------------------------------------

struct AbsorbingCase {
    Medium medium;
    float sigma;
    float chord; // the camera rays' length inside the medium
    INTEGRATOR_TYPE integrator;
};

class MediumAbsorption : public ::testing::TestWithParam<AbsorbingCase> {};

// A black medium passes the sky it hides by its transmittance
// e^(-sigma d): a camera ray crosses it unscattered with that probability
// and a scattered one carries nothing.
TEST_P(MediumAbsorption, ABlackMediumPassesItsTransmittance) {
    const AbsorbingCase c = GetParam();
    MegaKernelRender render{c.integrator};
    render.Settings().depth = 64;
    AddVolumeMaterial(render, "black", float3{0.0f}, c.sigma);
    if (c.medium == Medium::slab) AddFogSlab(render, "black");
    else AddMeshMedium(render, "black");
    AddSurfaceBehind(render);
    render.AddDomeLight("sky", float3{1.0f});
    // Rays within 0.0025 rad of the axis: their chords are d (the ball's
    // polar facets shorten its chord by about 0.1 %).
    LookAlongZ(render, 0.005f);
    const uint32_t side = 4, samples = 512;
    ASSERT_TRUE(render.Render(side, side, samples));
    const double expected = std::exp(-static_cast<double>(c.sigma) * c.chord);
    // Each camera sample reads 1 or 0.
    const double error = std::sqrt(expected * (1.0 - expected) / (side * side * samples));
    const PixelMean m = MeanOf(render.Download("beauty"), 0);
    EXPECT_NEAR(m.mean, expected, 4.0 * error + 1e-3) << "sigma " << c.sigma << " chord " << c.chord;
}

std::vector<AbsorbingCase> AbsorbingCases() {
    std::vector<AbsorbingCase> cases;
    for (INTEGRATOR_TYPE integrator : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        const AbsorbingCase table[] = {{Medium::slab, 0.5f, 1.0f, integrator},
                                       {Medium::slab, 1.5f, 1.0f, integrator},
                                       {Medium::slab, 4.0f, 1.0f, integrator},
                                       {Medium::ball, 1.5f, 2.0f, integrator}};
        cases.insert(cases.end(), std::begin(table), std::end(table));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Media, MediumAbsorption, ::testing::ValuesIn(AbsorbingCases()),
                         [](const auto &info) {
                             const AbsorbingCase &c = info.param;
                             return std::string{c.medium == Medium::slab ? "Slab" : "Ball"} + "Sigma" +
                                    std::to_string(static_cast<int>(c.sigma * 10.0f)) +
                                    IntegratorName(c.integrator);
                         });

// ---- single scattering -------------------------------------------------------------

// The scenes of the single-scattering comparisons: the box medium [-1, 1]^3
// of extinction kSigma and albedo kAlbedo seen face on by the camera of
// LookAlongZ with a film of kFilm (every camera ray enters the front face and
// leaves by the back face), rendered at depth 1, where a path ends at its
// first scattering event having gathered the light sampled there.
constexpr float kSigma = 0.5f, kAlbedo = 0.8f, kFilm = 0.3f;
// 16 x 16 pixels: a quarter's error is estimated from 64 pixels. At 8 x 8
// it came from 16, and Student's t of 15 degrees of freedom passed the 4
// standard errors the check then allowed about once per run in 200 (the
// seed sweep met it at 4.8: a lamp's light in fog comes in rare bright
// samples); the quarters are also twice as tight now, and a 5 % error of
// the rendered light reads 10 to 15 of their standard errors (the bound is
// 5.6 to 6.0).
constexpr uint32_t kSide = 16;

float HenyeyGreenstein(float cosine, float g) {
    return (1.0f - g * g) / (4.0f * kPi * std::pow(1.0f + g * g - 2.0f * g * cosine, 1.5f));
}

// Distance from a point inside the box [-1, 1]^3 to its boundary along w.
float ExitDistance(const float3 &p, const float3 &w) {
    float t = 1e30f;
    for (int k = 0; k < 3; ++k) {
        if (w[k] > 0.0f) t = std::min(t, (1.0f - p[k]) / w[k]);
        else if (w[k] < 0.0f) t = std::min(t, (-1.0f - p[k]) / w[k]);
    }
    return t;
}

// The expected single-scattering radiance of pixel (px, py): the camera rays
// through a 2 x 2 grid of the pixel, each integrated along its chord in the
// box (midpoint rule) as
//   integral of albedo sigma e^(-sigma s) inScattered(x(s), d) ds,
// inScattered(x, d) being the light that reaches x, weighted by the phase
// function toward the camera ray's direction of travel d.
template <typename InScattered>
double ExpectedPixel(uint32_t px, uint32_t py, InScattered &&inScattered) {
    constexpr int sub = 2, steps = 32;
    const float3 eye{0.0f, 0.0f, -4.0f};
    // The film as the pinhole camera maps it: x along the camera's right
    // (-x here, for a camera looking along +z with up +y), y along its up.
    const float3 forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
    const float3 right = compute::normalize(compute::cross(forward, up));
    double sum = 0.0;
    for (int a = 0; a < sub; ++a)
        for (int b = 0; b < sub; ++b) {
            const float u = (px + (a + 0.5f) / sub) / kSide - 0.5f;
            const float v = (py + (b + 0.5f) / sub) / kSide - 0.5f;
            const float3 d = compute::normalize(forward + u * kFilm * right + v * kFilm * up);
            const float t0 = (-1.0f - eye.z) / d.z, t1 = (1.0f - eye.z) / d.z;
            const float dt = (t1 - t0) / steps;
            for (int k = 0; k < steps; ++k) {
                const float s = (k + 0.5f) * dt;
                const float3 x = eye + d * (t0 + s);
                sum += kAlbedo * kSigma * std::exp(-kSigma * s) * inScattered(x, d) * dt;
            }
        }
    return sum / (sub * sub);
}

// Render against quadrature, pixel by pixel: their mean difference, over the
// image and over each quarter of it (top and bottom are lit differently),
// lies within Student's t bound of its standard error (from the spread of
// the differences), at a false-failure rate of 1e-6 over the five checks,
// and the image is bright and its estimate tight enough for that to tell.
template <typename InScattered>
void ExpectSingleScattering(const std::vector<float4> &beauty, InScattered &&inScattered) {
    ASSERT_EQ(beauty.size(), size_t{kSide} * kSide);
    std::vector<double> expected(beauty.size()), difference(beauty.size());
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t i = y * kSide + x;
            expected[i] = ExpectedPixel(x, y, inScattered);
            difference[i] = beauty[i].x - expected[i];
        }
    WorstBound worst;
    // Returns the relative standard error.
    const auto check = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, const char *what) {
        double sum = 0.0, sum2 = 0.0, reference = 0.0;
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) {
                const double e = difference[y * kSide + x];
                sum += e;
                sum2 += e * e;
                reference += expected[y * kSide + x];
            }
        const double n = static_cast<double>(w * h);
        const double mean = sum / n;
        const double error = std::sqrt(std::max(0.0, sum2 / n - mean * mean) / (n - 1.0));
        reference /= n;
        const double sigmas = StudentCritical(1e-6 / 5.0, n - 1.0);
        EXPECT_GT(reference, 0.02) << what << ": the medium is lit";
        EXPECT_LT(std::abs(mean), sigmas * error + 1e-3 * reference)
            << what << ": rendered " << reference + mean << ", integral " << reference << ", standard error "
            << error;
        // In standard errors, the bound's floor too.
        if (error > 0.0) worst.Add(std::abs(mean) / error, sigmas + 1e-3 * reference / error);
        return error / reference;
    };
    EXPECT_LT(check(0, 0, kSide, kSide, "image"), 0.025) << "the estimate is tight enough to tell";
    for (uint32_t qy = 0; qy < 2; ++qy)
        for (uint32_t qx = 0; qx < 2; ++qx) check(qx * kSide / 2, qy * kSide / 2, kSide / 2, kSide / 2, "quarter");
    worst.Report("single scattering");
}

// A rect light of radiance kLightRadiance above the box, facing down,
// hidden from the camera; the medium scatters with g = 0.4.
constexpr float kLightHeight = 2.5f, kLightHalf = 1.0f, kLightRadiance = 4.0f, kRectG = 0.4f;

// The rect light's light at x over its area (midpoint rule), each point seen
// through the medium to the box's top.
double RectInScattered(const float3 &x, const float3 &d) {
    constexpr int n = 16;
    const float cell = 2.0f * kLightHalf / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float3 y{-kLightHalf + (i + 0.5f) * cell, kLightHeight, -kLightHalf + (j + 0.5f) * cell};
            const float3 v = y - x;
            const float r2 = compute::dot(v, v);
            const float3 w = v / std::sqrt(r2);
            // The light faces -y: its cosine toward x is w.y.
            const double geometry = w.y / r2 * cell * cell;
            // The phase function takes the angle between the travel
            // direction and the direction toward the light.
            const double phase = HenyeyGreenstein(compute::dot(d, w), kRectG);
            sum += kLightRadiance * phase * std::exp(-kSigma * ExitDistance(x, w)) * geometry;
        }
    return sum;
}

class SingleScattering : public ::testing::TestWithParam<std::pair<LIGHT_SAMPLER_TYPE, INTEGRATOR_TYPE>> {};

TEST_P(SingleScattering, ARectLitMediumMatchesTheSingleScatteringIntegral) {
    const auto [sampler, integrator] = GetParam();
    MegaKernelRender render{integrator};
    render.Settings().depth = 1;
    render.Settings().lightSamplerType = sampler;
    // A seed of its own: the lamp's light in the fog comes in rare bright
    // samples, and with the clock's seed about one run in 200 put a
    // quarter's mean 4.3 to 4.8 of its estimated standard errors off (both
    // ways, on builds before and after the sampler cuts alike).
    render.Settings().setInt("seed", static_cast<int>(ShiftedSeed(3u)));
    AddVolumeMaterial(render, "fog", float3{kAlbedo}, kSigma, kRectG);
    AddFogBox(render, "fog");
    AddSurfaceBehind(render);
    render.AddRectLight("lamp", float3{0.0f, kLightHeight, 0.0f}, float3{0.0f, -1.0f, 0.0f},
                        float3{0.0f, 0.0f, 1.0f}, 2.0f * kLightHalf, 2.0f * kLightHalf, float3{kLightRadiance});
    LookAlongZ(render, kFilm);
    ASSERT_TRUE(render.Render(kSide, kSide, 512));
    ExpectSingleScattering(render.Download("beauty"), RectInScattered);
}

// A black wall (one quad, two triangles) just behind the box, at z = 1.5,
// so large that it hides every direction with w.z > 0; the sky of radiance 1
// lights the rest. The medium scatters with g = -0.3 (back toward the
// camera, where the sky is open).
constexpr float kWallG = -0.3f;

// The sky's light at x over the open half of the sphere (w.z < 0; midpoint
// rule in w.z and the azimuth, each of equal solid angle).
double OpenSkyInScattered(const float3 &x, const float3 &d) {
    constexpr int nz = 24, nphi = 48;
    double sum = 0.0;
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nphi; ++j) {
            const float z = -(i + 0.5f) / nz;
            const float phi = 2.0f * kPi * (j + 0.5f) / nphi;
            const float r = std::sqrt(1.0f - z * z);
            const float3 w{r * std::cos(phi), r * std::sin(phi), z};
            sum += HenyeyGreenstein(compute::dot(d, w), kWallG) * std::exp(-kSigma * ExitDistance(x, w));
        }
    return sum * (2.0f * kPi) / (nz * nphi);
}

class WalledSingleScattering : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

// The light sampled from a scattering event must not pass through the wall
// the camera ray would have hit beyond it (the shadow ray from the scatter
// point leaves no surface), nor must the sky's light behind the wall reach
// the medium otherwise.
TEST_P(WalledSingleScattering, AWallBehindAMediumShadowsHalfTheSky) {
    MegaKernelRender render{GetParam()};
    render.Settings().depth = 1;
    AddVolumeMaterial(render, "fog", float3{kAlbedo}, kSigma, kWallG);
    AddFogBox(render, "fog");
    render.AddMaterial("black", {float3{0.0f}, float3{0.0f}, 1.0f});
    render.AddSquareZ("wall", 1.5f, 1000.0f, float3{0.0f, 0.0f, -1.0f}, "black");
    render.AddDomeLight("sky", float3{1.0f});
    LookAlongZ(render, kFilm);
    ASSERT_TRUE(render.Render(kSide, kSide, 512));
    ExpectSingleScattering(render.Download("beauty"), OpenSkyInScattered);
}

INSTANTIATE_TEST_SUITE_P(
    Samplers, SingleScattering,
    ::testing::Values(std::pair{LIGHT_SAMPLER_AUTO, INTEGRATOR_MEGA_KERNEL},
                      std::pair{LIGHT_SAMPLER_UNIFORM, INTEGRATOR_MEGA_KERNEL},
                      std::pair{LIGHT_SAMPLER_BVH, INTEGRATOR_MEGA_KERNEL},
                      std::pair{LIGHT_SAMPLER_AUTO, INTEGRATOR_WAVEFRONT}),
    [](const auto &info) {
        return std::string{SamplerName(info.param.first)} + IntegratorName(info.param.second);
    });

INSTANTIATE_TEST_SUITE_P(Integrators, WalledSingleScattering,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT),
                         [](const auto &info) { return std::string{IntegratorName(info.param)}; });

// ---- subsurface --------------------------------------------------------------------------

class SubsurfaceFurnace : public ::testing::TestWithParam<const char *> {};

TEST_P(SubsurfaceFurnace, AWhiteSubsurfaceSphereVanishes) {
    MegaKernelRender render;
    render.Settings().depth = 16;
    render.Settings().setString("SubsurfaceWalker", GetParam());
    // Black diffuse: only the walk can bring light back.
    AddSubsurfaceMaterial(render, "skin", float3{1.0f}, float3{1.0f, 0.5f, 0.25f}, 0.5f);
    render.AddSphere("ball", float3{0.0f}, 1.0f, "skin");
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -3.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(render.Render(8, 8, 256));
    const float4 mean = MegaKernelRender::Mean(render.Download("beauty"));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(mean[ch], 1.0f, 0.05f) << GetParam() << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Walkers, SubsurfaceFurnace, ::testing::Values("Uniform", "Guided"),
                         [](const auto &info) { return std::string{info.param}; });

} // namespace
} // namespace orvane::test
