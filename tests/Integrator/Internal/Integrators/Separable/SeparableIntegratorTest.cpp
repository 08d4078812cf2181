// The separable photon-mapping integrator as a user sees it, against the
// mega-kernel integrator on the same scenes:
// - a diffuse box (every wall a caustic receiver) with a mirror panel (the
//   caster) that throws the light of a rect light no camera ray sees onto
//   the back wall: the two integrators agree on the image's mean, on 8 x 8
//   blocks off the caustic's edges (4 standard errors, estimated from the
//   passes) and on the caustic's energy (5 %); pass 0 shows no caustic,
//   pass 1 does;
// - a floor lit through an upright mirror by a lamp with fog past the lamp:
//   camera paths that reach the lamp through the mirror and scatter in the
//   fog count it once, and the floor agrees per quarter; and with fog the
//   caustic's light crosses (a slab, a layer on the floor), photons lose to
//   it what the camera paths lose;
// - a lit plane in half the frame under a dome with "background"
//   registered: the plane's mean agrees, and beside it beauty = background
//   = the dome's radiance, after 1, 2 and 8 passes (images stay sums);
// - scenes without lights or without casters render;
// - the guided photon mapper (both starts), the two Markov-chain mappers
//   (small sizes), the box-guided and the learned-direction mappers,
//   installed through the factory seam, agree with the mega-kernel on the
//   caustic box as the default mapper does (the guided mapper started from
//   the casters: its caustic's energy within 4 of its standard errors).

#include "Integrator/Integrator.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapperSeam.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Integrators/Separable/SeparableKernel.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Scene/Geometry.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;
using test::MegaKernelRender;

constexpr uint32_t kSize = 64;

// The box [-1, 1]^3 seen from inside, every wall a receiver; a mirror
// panel tilted 45 degrees under a ceiling light sends the light's image
// onto the back wall (z = -1) around y = -0.5.
void BuildCausticBox(MegaKernelRender &r) {
    r.Settings().depth = 8;
    // The mega-kernel would otherwise roughen the mirror after a rough
    // bounce (path regularisation) and blur the caustic it is compared by.
    r.Settings().glossyFilter = 0.0f;
    r.AddMaterial("wall", test::SurfaceSpec{float3{0.5f}});
    test::AddMirrorMaterial(r);
    r.AddClosedBox("wall", {}, GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    const float3 centre{0.0f, -0.5f, 0.0f}, u{0.3f, 0.0f, 0.0f}, v = float3{0.0f, 0.3f, 0.3f} * 0.70710678f;
    r.AddQuad("mirror", {centre - u - v, centre + u - v, centre + u + v, centre - u + v},
              float3{0.0f, 1.0f, -1.0f}, "mirror", GEOMETRY_FLAG_CAUSTIC_CASTER);
    r.AddRectLight("light", float3{0.0f, 0.98f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f,
                   0.5f, float3{6.0f});
    r.SetCamera(float3{0.0f, 0.0f, 0.95f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

using Image = std::vector<float4>;

// Renders `passes` passes one at a time and returns each pass's own image.
std::vector<Image> RenderPasses(MegaKernelRender &r, uint32_t passes) {
    std::vector<Image> out;
    if (!r.Render(kSize, kSize, 1)) return out;
    Image previous = r.Download("beauty");
    out.push_back(previous);
    for (uint32_t k = 2; k <= passes; ++k) {
        EXPECT_TRUE(r.core->Sample(1, passes));
        const Image mean = r.Download("beauty");
        Image pass(mean.size());
        for (size_t i = 0; i < mean.size(); ++i) {
            const float4 sum = mean[i] * static_cast<float>(k);
            const float4 before = previous[i] * static_cast<float>(k - 1);
            pass[i] = sum - before;
        }
        out.push_back(pass);
        previous = mean;
    }
    return out;
}

// Mean and standard error over units of the red-green-blue mean of the
// pixels that `in` selects.
struct Estimate {
    double mean = 0.0, error = 0.0;
};
template <typename Select>
Estimate Measure(const std::vector<Image> &units, Select in) {
    std::vector<double> v;
    for (const Image &image : units) {
        double s = 0.0;
        size_t n = 0;
        for (size_t i = 0; i < image.size(); ++i)
            if (in(i)) {
                s += (image[i].x + image[i].y + image[i].z) / 3.0;
                ++n;
            }
        v.push_back(n > 0 ? s / static_cast<double>(n) : 0.0);
    }
    Estimate e;
    for (double x : v) e.mean += x;
    e.mean /= static_cast<double>(v.size());
    double var = 0.0;
    for (double x : v) var += (x - e.mean) * (x - e.mean);
    e.error = std::sqrt(var / static_cast<double>(v.size() - 1) / static_cast<double>(v.size()));
    return e;
}

Image Average(const std::vector<Image> &images, size_t first, size_t step) {
    Image out(images.front().size(), float4{0.0f});
    size_t n = 0;
    for (size_t k = first; k < images.size(); k += step, ++n)
        for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] + images[k][i];
    for (float4 &p : out) p = p / static_cast<float>(n);
    return out;
}

// The caustic box through the separable integrator with the photon mapper
// that `factory` makes (empty: the default) against the mega-kernel.
// Its block statistics need every pass; where the path budget is cut (the
// sanitizer builds) the other tests here run the same kernels.
// A mapper with its own normalisation rescales earlier passes' photons in
// later passes (the images stay sums): its passes are not each its own
// estimate, and only the checks over whole units and sums apply.
// A mapper whose photons are very uneven in power (`unevenPowers`) has a
// heavy-tailed caustic energy (most pairs of passes near the mean, one in
// ten two to three times it) whose standard error exceeds the 5 % bound:
// it renders twice the passes, and a run's own standard error understates
// the spread from run to run (a run that the rare strong photons missed
// reads low, with a small error), so its bounds are the spread measured
// over runs: the caustic's energy 7.5 % (relative standard deviation, 16
// runs), the whole image 0.65 %; each held to about 4.6 of them, so that
// a lost or doubled caustic still fails.
void ExpectCausticsAgree(const SeparableIntegrator::PhotonMapperFactory &factory, bool passesStandAlone = true,
                         bool unevenPowers = false) {
    if (test::PathDivisor() > 1) GTEST_SKIP() << "needs the full path budget";
    MegaKernelRender mega{INTEGRATOR_MEGA_KERNEL};
    BuildCausticBox(mega);
    const std::vector<Image> megaPasses = RenderPasses(mega, 384);
    SeparableIntegrator::OverridePhotonMapperFactory(factory);
    MegaKernelRender separable{INTEGRATOR_SEPARABLE};
    SeparableIntegrator::OverridePhotonMapperFactory({});
    BuildCausticBox(separable);
    // Uneven photons have a heavy-tailed caustic: twice the passes.
    const size_t sepCount = unevenPowers ? 96u : 48u;
    const std::vector<Image> sepPasses = RenderPasses(separable, static_cast<uint32_t>(sepCount));

    ASSERT_EQ(megaPasses.size(), 384u);
    ASSERT_EQ(sepPasses.size(), sepCount);

    // A unit of the separable estimate is a pair of passes: one without
    // and one with (twice) the photons.
    std::vector<Image> sepUnits;
    for (size_t k = 0; k + 1 < sepPasses.size(); k += 2) {
        Image u(sepPasses[k].size());
        for (size_t i = 0; i < u.size(); ++i) u[i] = (sepPasses[k][i] + sepPasses[k + 1][i]) * 0.5f;
        sepUnits.push_back(u);
    }
    // The caustic as the photons show it: odd minus even passes, halved,
    // then averaged over 5 x 5 pixels. A photon estimate from the four
    // nearest photons is heavy-tailed per pixel; unsmoothed, a mapper that
    // sends many photons into the caustic (smaller radii, sharper but
    // noisier pixels) would leave a mask full of holes, every inside pixel
    // near an edge, and no caustic interior to compare.
    const Image even = Average(sepPasses, 0, 2), odd = Average(sepPasses, 1, 2);
    std::vector<float> raw(even.size()), caustic(even.size());
    for (size_t i = 0; i < even.size(); ++i) raw[i] = (odd[i].x - even[i].x) * 0.5f;
    float peak = 0.0f;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
        for (int x = 0; x < static_cast<int>(kSize); ++x) {
            float sum = 0.0f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = std::clamp(x + dx, 0, static_cast<int>(kSize) - 1);
                    const int yy = std::clamp(y + dy, 0, static_cast<int>(kSize) - 1);
                    sum += raw[yy * kSize + xx];
                }
            caustic[y * kSize + x] = sum / 25.0f;
        }
    // The caustic's level: the 97th percentile, not the brightest pixel,
    // which a mapper whose photons carry uneven powers (guided emission
    // off its mixture) leaves spiky even after smoothing.
    {
        std::vector<float> sorted(caustic);
        std::sort(sorted.begin(), sorted.end());
        peak = sorted[sorted.size() * 97 / 100];
    }
    ASSERT_GT(peak, 0.02f) << "the photons show a caustic";
    std::vector<int> inside(even.size()), edge(even.size(), 0);
    for (size_t i = 0; i < even.size(); ++i) inside[i] = caustic[i] > 0.25f * peak;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
        for (int x = 0; x < static_cast<int>(kSize); ++x)
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = std::clamp(x + dx, 0, static_cast<int>(kSize) - 1);
                    const int yy = std::clamp(y + dy, 0, static_cast<int>(kSize) - 1);
                    if (inside[yy * kSize + xx] != inside[y * kSize + x]) edge[y * kSize + x] = 1;
                }

    // Pass 0 carries no photons, pass 1 twice the estimate.
    const auto inCaustic = [&](size_t i) { return inside[i] != 0 && edge[i] == 0; };
    size_t interior = 0;
    for (size_t i = 0; i < inside.size(); ++i) interior += inCaustic(i) ? 1u : 0u;
    ASSERT_GT(interior, 100u) << "the caustic has an interior away from its edges";
    const double megaCaustic = Measure(megaPasses, inCaustic).mean;
    const double direct = Measure({even}, inCaustic).mean;
    const double pass0 = Measure({sepPasses[0]}, inCaustic).mean, pass1 = Measure({sepPasses[1]}, inCaustic).mean;
    ASSERT_GT(megaCaustic - direct, 0.25 * direct) << "the caustic stands out";
    if (passesStandAlone) {
        EXPECT_GT(pass1 - pass0, megaCaustic - direct) << "pass 1 adds twice the caustic";
        EXPECT_LT(pass0, direct + 0.5 * (megaCaustic - direct)) << "pass 0 has none";
    }

    // Whole image.
    const auto all = [](size_t) { return true; };
    const Estimate a = Measure(megaPasses, all), b = Measure(sepUnits, all);
    const double imageBound = std::max(4.0 * std::hypot(a.error, b.error), unevenPowers ? 0.03 * a.mean : 0.0);
    EXPECT_LT(std::abs(a.mean - b.mean), imageBound) << a.mean << " vs " << b.mean;

    // Blocks off the caustic's edges.
    int blocks = 0, failed = 0;
    for (uint32_t by = 0; by < kSize; by += 8)
        for (uint32_t bx = 0; bx < kSize; bx += 8) {
            bool clean = true;
            for (uint32_t y = by; y < by + 8; ++y)
                for (uint32_t x = bx; x < bx + 8; ++x) clean = clean && edge[y * kSize + x] == 0;
            if (!clean) continue;
            const auto block = [&](size_t i) {
                const uint32_t x = static_cast<uint32_t>(i % kSize), y = static_cast<uint32_t>(i / kSize);
                return x >= bx && x < bx + 8 && y >= by && y < by + 8;
            };
            const Estimate m = Measure(megaPasses, block), s = Measure(sepUnits, block);
            ++blocks;
            if (!(std::abs(m.mean - s.mean) < 4.0 * std::hypot(m.error, s.error))) {
                ++failed;
                ADD_FAILURE() << "block (" << bx << ", " << by << "): mega-kernel " << m.mean << " +- " << m.error
                              << ", separable " << s.mean << " +- " << s.error;
            }
        }
    EXPECT_GT(blocks, 20);

    // The caustic's energy over a region wider than any gather radius: the
    // caustic pixels and a margin of two pixels around them.
    std::vector<int> region(inside);
    for (size_t i = 0; i < region.size(); ++i) region[i] = inside[i] || edge[i];
    const auto inRegion = [&](size_t i) { return region[i] != 0; };
    const Estimate megaRegion = Measure(megaPasses, inRegion);
    const Estimate withoutCaustic = Measure({even}, inRegion);
    const Estimate sepRegion = Measure(sepUnits, inRegion);
    const double megaEnergy = megaRegion.mean - withoutCaustic.mean;
    const double sepEnergy = sepRegion.mean - withoutCaustic.mean;
    // The heavy-tailed mapper's bound is its measured spread (above), not
    // its own standard error, which a run's rare strong photons make large
    // and their absence small.
    const double tolerance = (unevenPowers ? 0.35 : 0.05) * megaEnergy;
    EXPECT_NEAR(sepEnergy, megaEnergy, tolerance)
        << "standard errors " << megaRegion.error << " (mega-kernel), " << sepRegion.error << " (separable)";
    std::printf("image mean %.4f / %.4f; %d clean blocks, %d off; caustic energy %.4f / %.4f (+- %.4f / %.4f)\n",
                a.mean, b.mean, blocks, failed, megaEnergy, sepEnergy, megaRegion.error, sepRegion.error);
}

TEST(SeparableIntegrator, CausticsAgreeWithTheMegaKernel) { ExpectCausticsAgree({}); }

// Guided emission changes where photons go, not what they estimate.
// Started from the mirror, 0.9 of the photons go into a spot about 1 cm
// wide and the others carry several times their power: the caustic's
// energy is heavy-tailed, with a standard error of 9 % over 48 passes and
// 7 % over 96 (the default mapper's: under 1 %; measured 0.0205 +- 0.0015
// against the mega-kernel's 0.0194 +- 0.0003, a bound of 24 %). The photon
// seeds repeat from run to run, so one fixed draw meets a mega-kernel
// estimate that varies. The guided mapper's own tests check the power its
// photons deposit to about 1 %.
TEST(SeparableIntegrator, GuidedMapperCausticsAgreeWithTheMegaKernel) {
    ExpectCausticsAgree([](compute::Device &device) { return std::make_unique<GuidedPhotonMapper>(device); }, true,
                        true);
}

// Started from the k-means of the first hits, the guiding fraction grows
// slowly and the photons stay even enough for the 5 % bound.
TEST(SeparableIntegrator, KMeansStartedGuidedMapperCausticsAgreeWithTheMegaKernel) {
    ExpectCausticsAgree([](compute::Device &device) {
        return std::make_unique<GuidedPhotonMapper>(device, GuidedPhotonMapper::Start::KMeans);
    });
}

// The chains spend every photon on the caustic the camera sees; the
// acceptance ratio rescales them to the right energy.
TEST(SeparableIntegrator, GuidedMCMCMapperCausticsAgreeWithTheMegaKernel) {
    ExpectCausticsAgree(
        [](compute::Device &device) {
            return GuidedMCMCPhotonMapper::Create(device, GuidedMCMCPhotonMapper::Sizes{1u << 18, 16u, 1u << 20});
        },
        false);
}

// Few chains taking many steps: the same caustic, at the same energy.
TEST(SeparableIntegrator, MCMCMapperCausticsAgreeWithTheMegaKernel) {
    ExpectCausticsAgree(
        [](compute::Device &device) {
            return MCMCPhotonMapper::Create(device, MCMCPhotonMapper::Sizes{8192u, 64u, 1u << 20, 32u});
        },
        false);
}

// Photons aimed at the mirror's box carry the densities of that aim.
TEST(SeparableIntegrator, OBBMapperCausticsAgreeWithTheMegaKernel) {
    ExpectCausticsAgree([](compute::Device &device) { return std::make_unique<OBBPhotonMapper>(device); });
}

// Photons drawn from the learned directions carry the mixture's densities.
TEST(SeparableIntegrator, VMFMapperCausticsAgreeWithTheMegaKernel) {
    ExpectCausticsAgree([](compute::Device &device) { return std::make_unique<vmfPhotonMapper>(device); });
}

// The floor and upright mirror, a lamp facing the mirror, and the camera
// looking down on the floor around the lamp, inside the floor's and the
// caustic's edges.
void BuildMirrorFloorAndLamp(MegaKernelRender &r) {
    r.Settings().depth = 8;
    r.Settings().glossyFilter = 0.0f;
    r.Settings().setInt("photonsPerPass", 1 << 16);
    test::AddFloorAndUprightMirror(r);
    r.AddRectLight("lamp", float3{0.4f, 0.0f, 1.0f}, float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f}, 0.5f, 0.5f,
                   float3{10.0f});
    r.SetCamera(float3{0.3f, 0.0f, 1.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.8f);
}

// The floor and upright mirror, a lamp facing the mirror, and fog past the
// lamp above its top edge: there the lamp's light never passes on its way
// from the mirror to the floor (it leaves the mirror downward, below the
// lamp's top), and the lamp, facing away, does not light it directly. A
// camera path from the floor that reaches the lamp by way of the mirror
// meets the lamp and then, mostly, a scatter point in the fog; the lamp on
// that segment is the photons' light.
void BuildMirrorFloorUnderFog(MegaKernelRender &r) {
    BuildMirrorFloorAndLamp(r);
    test::AddVolumeMaterial(r, "fog", float3{0.8f}, 3.0f);
    test::AddVolumeBox(r, "fog", float3{-3.0f, -3.0f, 1.35f}, float3{0.35f, 3.0f, 3.0f}, "fog");
}

// The camera pass leaves the lights on a segment that the photons carry (one
// from a receiver through a caster) to the photons also where the segment
// ends at a scatter point in a medium short of a surface, as where it ends
// on one, and takes back the lights found after a scatter point, which no
// photon passes: the floor reads as under the mega-kernel, per quarter of
// the frame, within 2 % (the photons' gather) and the bound of the two
// series' spread. Counted again at the scatter point, the caustic the mirror
// throws onto the floor, about half the floor's light, read 1.6 to 1.9
// times the mega-kernel's floor; left to photons after a scatter point, the
// lamp seen through the mirror from the fog was lost, 3 to 7 % of the floor.
TEST(SeparableIntegrator, ACausticPathScatteringInFogCountsItsLampOnce) {
    if (test::PathDivisor() > 1) GTEST_SKIP() << "needs the full path budget";
    const test::BlockSeries mega =
        test::RenderBatchSeries(test::MakeSetup(INTEGRATOR_MEGA_KERNEL, BuildMirrorFloorUnderFog, 16, 32), 8, 64);
    // A unit of the separable estimate is a pair of passes (Sample draws
    // them in turn: without and with twice the photons).
    const test::BlockSeries separable =
        test::RenderBatchSeries(test::MakeSetup(INTEGRATOR_SEPARABLE, BuildMirrorFloorUnderFog, 16, 2), 8, 32);
    test::ExpectBlockSeriesAgreeAtRate(mega, separable, "fog past the lamp", 1e-6, 0.02);
}

// The floor, mirror and lamp with fog the caustic's light crosses: a thin
// upright slab between the lamp and the mirror (a box), which the light
// crosses on its way to the mirror and back down to the floor, or a layer
// lying on the floor (bounded by a mesh), in which the caustic lands.
void BuildMirrorFloorThroughFog(MegaKernelRender &r, bool layer) {
    BuildMirrorFloorAndLamp(r);
    test::AddVolumeMaterial(r, "fog", float3{0.8f}, layer ? 2.0f : 3.0f);
    if (layer) test::AddMeshVolumeBox(r, "fog", float3{-3.5f, -3.5f, -0.1f}, float3{3.5f, 3.5f, 0.2f}, "fog");
    else test::AddVolumeBox(r, "fog", float3{0.6f, -3.0f, -0.5f}, float3{0.75f, 3.0f, 3.0f}, "fog");
}

// Photons lose to the fog they cross what the camera paths lose there: the
// light that scatters on the way is the camera pass's (a camera path that
// scatters leaves the photons' split), so a photon keeps its power times
// the transmittance of every segment, and the floor reads as under the
// mega-kernel, per quarter of the frame, within 2 % (the photons' gather)
// and the bound of the two series' spread. Photons that passed the fog as
// empty space made the floor read 0.08 and 0.15 in its quarters for the
// mega-kernel's 0.05 and 0.10 behind the slab, 0.066 and 0.127 for 0.040
// and 0.098 in the layer.
TEST(SeparableIntegrator, ACausticThroughFogAgreesWithTheMegaKernel) {
    if (test::PathDivisor() > 1) GTEST_SKIP() << "needs the full path budget";
    for (const bool layer : {false, true}) {
        const auto build = [layer](MegaKernelRender &r) { BuildMirrorFloorThroughFog(r, layer); };
        const test::BlockSeries mega =
            test::RenderBatchSeries(test::MakeSetup(INTEGRATOR_MEGA_KERNEL, build, 16, 32), 8, 64);
        const test::BlockSeries separable =
            test::RenderBatchSeries(test::MakeSetup(INTEGRATOR_SEPARABLE, build, 16, 2), 8, 32);
        test::ExpectBlockSeriesAgreeAtRate(mega, separable, layer ? "a layer of fog on the floor" : "a slab of fog",
                                           1e-6, 0.02);
    }
}

// A diffuse plane filling the lower half of the frame, lit by a dome of
// radiance 0.4; the camera looks along the plane's edge, so the upper half
// sees only the dome.
void BuildHalfPlane(MegaKernelRender &r) {
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}});
    r.AddQuad("plane", {float3{-20.0f, -20.0f, 0.0f}, float3{20.0f, -20.0f, 0.0f}, float3{20.0f, 0.0f, 0.0f},
                        float3{-20.0f, 0.0f, 0.0f}},
              float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.AddDomeLight("dome", float3{0.4f});
    r.SetCamera(float3{0.0f, 0.0f, 10.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

TEST(SeparableIntegrator, ImagesStaySumsPassAfterPass) {
    MegaKernelRender mega{INTEGRATOR_MEGA_KERNEL};
    BuildHalfPlane(mega);
    ASSERT_TRUE(mega.Render(32, 32, 64, {"background"}));
    // Pixels are the plane's where the path set alpha, the dome's where it
    // did not; the few pixels on the horizon (mixed) are left out.
    const auto planeMean = [](const Image &beauty) {
        double sum = 0.0;
        size_t n = 0;
        for (const float4 &p : beauty)
            if (p.w > 0.999f) {
                sum += p.x;
                ++n;
            }
        EXPECT_GT(n, 300u);
        return sum / static_cast<double>(std::max<size_t>(n, 1));
    };
    const double planeReference = planeMean(mega.Download("beauty"));

    MegaKernelRender separable{INTEGRATOR_SEPARABLE};
    BuildHalfPlane(separable);
    ASSERT_TRUE(separable.Render(32, 32, 1, {"background"}));
    uint32_t done = 1;
    for (uint32_t passes : {1u, 2u, 8u}) {
        SCOPED_TRACE(testing::Message() << passes << " passes");
        if (passes > done) {
            ASSERT_TRUE(separable.core->Sample(passes - done, passes));
            done = passes;
        }
        const Image beauty = separable.Download("beauty"), background = separable.Download("background");
        size_t sky = 0;
        for (size_t i = 0; i < beauty.size(); ++i)
            if (beauty[i].w < 0.001f) {
                // Only the dome: the same as the background, and its radiance.
                ++sky;
                EXPECT_NEAR(beauty[i].x, 0.4f, 1e-4f) << "pixel " << i;
                EXPECT_NEAR(background[i].x, 0.4f, 1e-4f) << "pixel " << i;
            }
        EXPECT_GT(sky, 300u);
        const double plane = planeMean(beauty);
        // A diffuse plane of albedo 0.5 under a dome of 0.4 reflects 0.2.
        EXPECT_NEAR(plane, 0.2, passes == 8u ? 0.02 : 0.06);
        EXPECT_NEAR(planeReference, 0.2, 0.02);
    }
}

TEST(SeparableIntegrator, RendersWithoutLightsOrCasters) {
    for (bool lights : {false, true}) {
        SCOPED_TRACE(lights ? "lights, no caster" : "no lights");
        MegaKernelRender r{INTEGRATOR_SEPARABLE};
        r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}, float3{0.3f}});
        r.AddQuad("plane", {float3{-2.0f, -2.0f, 0.0f}, float3{2.0f, -2.0f, 0.0f}, float3{2.0f, 2.0f, 0.0f},
                            float3{-2.0f, 2.0f, 0.0f}},
                  float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
        if (lights) r.AddDomeLight("dome", float3{0.4f});
        r.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
        ASSERT_TRUE(r.Render(16, 16, 4));
        const float4 mean = MegaKernelRender::Mean(r.Download("beauty"));
        // The plane's emission is seen; the dome adds 0.2.
        EXPECT_NEAR(mean.x, lights ? 0.5f : 0.3f, lights ? 0.03f : 1e-4f);
        EXPECT_NEAR(mean.w, 1.0f, 1e-5f);
    }
}

// A mapper that keeps its own image of the gathered light.
class GatherImageMapper final : public H2DPhotonMapper {
public:
    GatherImageMapper(compute::Device &device, uint32_t pixels)
        : H2DPhotonMapper{device}, image{device.create_buffer<float4>(pixels)} {
        std::fill(image.data(), image.data() + pixels, float4{0.0f});
    }
    const compute::Buffer<float4> *GatherImage() const override { return &image; }
    compute::Buffer<float4> image;
};

// A grey floor (a receiver) under a mirror (a caster) and a light between
// them facing the mirror: the floor is lit through the photons alone. Every
// length is `scale` times that of the unit scene (1 for metres, 1000 for
// the same scene in millimetres); radiances stay.
void BuildMirrorFloor(MegaKernelRender &r, float scale = 1.0f) {
    r.AddMaterial("grey", test::SurfaceSpec{float3{0.5f}});
    test::AddMirrorMaterial(r);
    r.AddSquareZ("floor", 0.0f, 2.0f * scale, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.AddSquareZ("mirror", 2.0f * scale, 2.0f * scale, float3{0.0f, 0.0f, -1.0f}, "mirror",
                 GEOMETRY_FLAG_CAUSTIC_CASTER);
    r.AddRectLight("light", float3{0.0f, 0.0f, scale}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f},
                   0.3f * scale, 0.3f * scale, float3{20.0f});
    r.SetCamera(float3{0.0f, 0.0f, 1.5f * scale}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

// The gather's starting radius follows the scene's size: the floor lit by
// photons alone shows the same light in metres and in millimetres (with a
// radius fixed in scene units the millimetre floor's gathers find almost no
// photon within 1/200 mm and it renders nearly black). Eight passes at
// 16 x 16 read 0.0275-0.0311 from seed to seed at either scale.
TEST(SeparableIntegrator, AMillimetreSceneGathersLikeAMetreOne) {
    const auto floorLight = [](float scale) {
        MegaKernelRender r{INTEGRATOR_SEPARABLE};
        r.Settings().setInt("photonsPerPass", 1 << 16);
        BuildMirrorFloor(r, scale);
        EXPECT_TRUE(r.Render(16, 16, 8));
        return MegaKernelRender::Mean(r.Download("beauty")).x;
    };
    const float metres = floorLight(1.0f), millimetres = floorLight(1000.0f);
    ASSERT_GT(metres, 0.01f);
    EXPECT_NEAR(millimetres, metres, 0.25f * metres);
    std::printf("floor %.4f in metres, %.4f in millimetres\n", metres, millimetres);
}

TEST(SeparableIntegrator, MapperImageGetsEveryGatheredContribution) {
    constexpr uint32_t side = 24;
    GatherImageMapper *mapper = nullptr;
    auto render = test::RenderWithMapper(
        mapper, [](compute::Device &device) { return std::make_unique<GatherImageMapper>(device, side * side); });
    MegaKernelRender &r = *render;
    // The floor sees the light (facing up, away from it) only through the
    // mirror above: all its light comes from photons.
    BuildMirrorFloor(r);
    ASSERT_TRUE(r.Render(side, side, 4));
    ASSERT_NE(mapper, nullptr);
    const Image beauty = r.Download("beauty");
    double total = 0.0;
    for (size_t i = 0; i < beauty.size(); ++i) {
        const float sum = beauty[i].x * 4.0f; // the pixel's accumulated sum
        EXPECT_NEAR(mapper->image.data()[i].x, sum, 1e-3f * std::max(sum, 1.0f)) << "pixel " << i;
        total += sum;
    }
    EXPECT_GT(total, 1.0) << "the floor is lit by the photons";
}

// "photonsPerPass" sets how many photon paths an emission traces: the store
// holds no more, the gather divides by that many, and the floor lit by the
// photons alone shows the same light as with the full 2^20, where a divisor
// left at 2^20 would be 64 times off. Four passes at 16 x 16 are noisy: from
// seed to seed the floor reads 0.024-0.034 with either count, so the bound
// is 40 % (at 2^12 the gather's four-photon radius grows past the floor's
// edges and the light under the lamp, and the floor reads 10-20 % low).
TEST(SeparableIntegrator, PhotonsPerPassSetsTheEmissionAndKeepsTheLight) {
    const auto floorLight = [](int photons, uint32_t &stored, uint32_t &perPass) {
        MegaKernelRender r{INTEGRATOR_SEPARABLE};
        if (photons > 0) r.Settings().setInt("photonsPerPass", photons);
        BuildMirrorFloor(r);
        EXPECT_TRUE(r.Render(16, 16, 4));
        const auto *separable = dynamic_cast<const SeparableIntegrator *>(r.core->GetIntegrator());
        EXPECT_NE(separable, nullptr);
        if (separable == nullptr) return 0.0f;
        stored = separable->Mapper().PhotonCount();
        perPass = separable->Mapper().PhotonsPerPass();
        return MegaKernelRender::Mean(r.Download("beauty")).x;
    };
    uint32_t stored = 0, perPass = 0;
    const float few = floorLight(1 << 14, stored, perPass);
    EXPECT_EQ(perPass, 1u << 14);
    EXPECT_GT(stored, 0u);
    EXPECT_LE(stored, 1u << 14);
    const float all = floorLight(0, stored, perPass);
    EXPECT_EQ(perPass, 1u << 20);
    ASSERT_GT(all, 0.01f);
    EXPECT_NEAR(few, all, 0.4f * all);
}

TEST(SeparableIntegrator, DensityHeatColours) {
    const struct {
        float density;
        float3 colour;
    } cases[] = {{0.0f, float3{0.0f}},          {-1.0f, float3{0.0f}},          {0.25f, float3{0.5f, 1.0f, 0.0f}},
                 {0.5f, float3{1.0f, 1.0f, 0.0f}}, {0.75f, float3{1.0f, 0.5f, 0.0f}}, {1.0f, float3{1.0f, 0.0f, 0.0f}}};
    for (const auto &c : cases) {
        const float3 got = DensityHeatColour(c.density);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(got[k], c.colour[k]) << "density " << c.density;
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// The light-path AOVs sum to the beauty, pixel by pixel, under every photon
// mapper the "PhotonMapper" setting names (the Markov-chain ones at small
// sizes through the seam): the floor below a mirror sees the light through
// the photons only, and the Markov-chain mappers rescale the photons' share
// of the image after every pass, the light-path AOVs with it.
class SeparableMapper : public ::testing::TestWithParam<const char *> {};

TEST_P(SeparableMapper, LightPathAOVsSumToTheBeauty) {
    const std::string name = GetParam();
    SeparableIntegrator::PhotonMapperFactory small;
    if (name == "GuidedMCMC")
        small = [](compute::Device &device) -> std::unique_ptr<PhotonMapper> {
            return GuidedMCMCPhotonMapper::Create(device, GuidedMCMCPhotonMapper::Sizes{1u << 18, 16u, 1u << 20});
        };
    if (name == "MCMC")
        small = [](compute::Device &device) -> std::unique_ptr<PhotonMapper> {
            return MCMCPhotonMapper::Create(device, MCMCPhotonMapper::Sizes{8192u, 64u, 1u << 20, 32u});
        };
    SeparableIntegrator::OverridePhotonMapperFactory(small);
    MegaKernelRender r{INTEGRATOR_SEPARABLE};
    SeparableIntegrator::OverridePhotonMapperFactory({});
    r.Settings().setString("PhotonMapper", name);
    r.Settings().depth = 4;
    BuildMirrorFloor(r);
    const std::vector<std::string> parts = {"diffuse_*", "specular_*", "transmission_*",
                                            "emission_*", "sss_*",      "volume_*"};
    ASSERT_TRUE(r.Render(8, 8, 4, parts));
    const Image beauty = r.Download("beauty");
    std::vector<float4> sum(beauty.size(), float4{0.0f});
    for (const std::string &part : parts) {
        const Image pixels = r.Download(part);
        ASSERT_EQ(pixels.size(), beauty.size());
        for (size_t i = 0; i < pixels.size(); ++i) sum[i] = sum[i] + pixels[i];
    }
    EXPECT_GT(MegaKernelRender::Mean(beauty).x, 0.01f) << "the floor is lit by the photons";
    for (size_t i = 0; i < beauty.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sum[i][c], beauty[i][c], 1e-4f + 1e-3f * std::abs(beauty[i][c]))
                << name << " pixel " << i << " channel " << c;
}

INSTANTIATE_TEST_SUITE_P(Mappers, SeparableMapper,
                         ::testing::Values("H2D", "Guided", "GuidedMCMC", "MCMC", "OBB", "VMF"),
                         [](const auto &info) { return std::string{info.param}; });

} // namespace
} // namespace orvane
