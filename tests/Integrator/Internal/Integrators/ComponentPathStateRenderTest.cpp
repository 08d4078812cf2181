// What a user sees of the components' per-path state under every
// integrator: the media a path is inside, a lens camera's record of its
// sample, the guided walk's and the guides' training records travel with the
// path, so the wavefront (whose stages run a path's bounces on whichever
// threads take them), the separable camera pass and the GI-caching
// integrator's camera chain (the media rows) render what the mega-kernel
// renders: an absorbing slab passes exp(-sigma d) and the sky beside it
// reads its radiance, an absorbing ball bounded by a mesh passes what its
// chords let through, a scattering ball is never brighter than the sky that
// lights it, a ball that absorbs nothing vanishes against the sky whatever
// its phase function (anisotropies of 1 and beyond included) and no path
// leaves it still counting itself inside, lamps before and behind slabs of
// fog (boxes, and meshes sharing a face) read their closed forms (a lamp
// counts on a segment that scatters past it, not on one that ends before
// it), a uniform sky reads its radiance in every pixel through
// every lens camera, and the guided walker and evaluators learn from the same
// paths as under the mega-kernel.

#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Integrator/Internal/SubsurfaceWalker/GuidedSubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/GaussianGuidingEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedEvaluator.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/RenderSettings.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

const IntegratorImpl *IntegratorOf(MegaKernelRender &render) {
    return dynamic_cast<const IntegratorImpl *>(render.core->GetIntegrator());
}

const VolumeHandler *VolumeHandlerOf(MegaKernelRender &render) {
    if (const IntegratorImpl *integrator = IntegratorOf(render)) return integrator->GetVolumeHandler();
    if (const auto *caching = dynamic_cast<const AurenIntegrator *>(render.core->GetIntegrator()))
        return caching->GetVolumeHandler();
    return nullptr;
}

// ---- media ----

// A camera on the -z side looking along +z with a narrow view (a half angle
// of 3 degrees: every ray crosses a slab normal to z within 0.2 % of its
// thickness), a uniform sky of radiance 1 that camera rays see.
void SkyAndNarrowView(MegaKernelRender &render) {
    AddSurfaceOutOfView(render);
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.1f);
}

// An absorbing slab (albedo 0, extinction 0.5) of thickness 1 across the
// half of the view at world x < 0: the right half of the picture (the
// camera's right is world -x).
void AbsorbingSlab(MegaKernelRender &render) {
    render.Settings().depth = 8;
    AddVolumeMaterial(render, "ink", float3{0.0f}, 0.5f);
    AddVolumeBox(render, "slab", float3{-3.0f, -3.0f, -0.5f}, float3{0.0f, 3.0f, 0.5f}, "ink");
    SkyAndNarrowView(render);
}

// A medium ball of radius 1 bounded by a mesh, filling the middle of the
// view, under the sky of radiance 1.
void BallUnderSky(MegaKernelRender &render, float albedo, float density, int depth) {
    render.Settings().depth = depth;
    AddVolumeMaterial(render, "medium", float3{albedo}, density);
    AddMeshVolume(render, "ball", float3{0.0f}, 1.0f, "medium");
    AddSurfaceOutOfView(render);
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.5f);
}

// The ball of albedo 1.
void ScatteringBall(MegaKernelRender &render) { BallUnderSky(render, 1.0f, 1.0f, 64); }

// The ball absorbing (albedo 0, extinction 0.5): a pixel reads the
// transmittance along its chord, at least exp(-1) (the diameter's).
void AbsorbingBall(MegaKernelRender &render) { BallUnderSky(render, 0.0f, 0.5f, 8); }

// A lamp of radiance 1 facing the camera across the whole view, and a
// scattering fog bank (albedo 1, extinction 1, thickness 1) behind it, which
// the lamp does not light (it emits towards the camera only). A camera ray
// passes the lamp before it can scatter in the fog, so every pixel reads the
// lamp's radiance whether the ray scatters there or not.
void LampBeforeAFogBank(MegaKernelRender &render) {
    render.Settings().depth = 8;
    AddVolumeMaterial(render, "fog", float3{1.0f}, 1.0f);
    AddVolumeBox(render, "bank", float3{-3.0f, -3.0f, 0.5f}, float3{3.0f, 3.0f, 1.5f}, "fog");
    AddSurfaceOutOfView(render);
    render.AddRectLight("lamp", float3{0.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 2.0f, 2.0f,
                        float3{1.0f}, true);
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.1f);
}

// The lamp before the fog bank, with an absorbing slab (albedo 0,
// extinction 0.5, thickness 1) between it and the camera: a camera ray that
// collides in the slab ends there, short of the lamp, which it must not
// count; one that crosses it counts the lamp whether it scatters in the fog
// or not. A pixel reads exp(-0.5) of the lamp's radiance (1 were the lamp
// counted past a collision, exp(-1.5) were it counted only on rays that
// leave the fog unscattered).
void LampBetweenAnAbsorberAndAFogBank(MegaKernelRender &render) {
    LampBeforeAFogBank(render);
    AddVolumeMaterial(render, "ink", float3{0.0f}, 0.5f);
    AddVolumeBox(render, "absorber", float3{-3.0f, -3.0f, -1.5f}, float3{3.0f, 3.0f, -0.5f}, "ink");
}

// A lamp of radiance 1 facing the camera across the whole view behind two
// absorbing slabs bounded by meshes, 0.75 thick each, of extinction 0.4 and
// 0.8: side by side along the view, sharing the face z = -1.25 (a pixel
// reads exp(-0.9)), or the second nested in the first on their common face
// z = -0.5 (exp(-1.2); both media are charged over the second's depth). A
// crossing of one of two coincident faces used to pass the other unseen:
// the shared face's pixels read exp(-0.3), the nested slab's exp(-1.4)
// (the outer medium still counted past its exit).
void LampBehindMeshSlabs(MegaKernelRender &render, bool nested) {
    render.Settings().depth = 8;
    AddVolumeMaterial(render, "ink", float3{0.0f}, 0.4f);
    AddVolumeMaterial(render, "dense ink", float3{0.0f}, 0.8f);
    AddMeshVolumeBox(render, "first", float3{-3.0f, -3.0f, -2.0f}, float3{3.0f, 3.0f, nested ? -0.5f : -1.25f},
                     "ink");
    AddMeshVolumeBox(render, "second", float3{-3.0f, -3.0f, -1.25f}, float3{3.0f, 3.0f, -0.5f}, "dense ink");
    AddSurfaceOutOfView(render);
    render.AddRectLight("lamp", float3{0.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 2.0f, 2.0f,
                        float3{1.0f}, true);
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.1f);
}

// A thin slab (thickness 0.5, extinction 1, albedo 1) between two lamps of
// radiance 1 that face it from either side, both far wider than the slab is
// thick: the camera sees the slab through the back of the near lamp and the
// far lamp through the slab. Lit from every direction by radiance 1 and
// absorbing nothing, the slab sends radiance 1 every way: a pixel reads 1,
// the far lamp's unscattered exp(-0.5) and the rest scattered light of both
// lamps, sampled at the scatter points or met by the directions drawn there
// (on a segment that passes a lamp before it scatters again, too). The
// lamps' edges, 50 slab thicknesses away, cost under 1e-4.
void ThinSlabBetweenTwoLamps(MegaKernelRender &render) {
    render.Settings().depth = 64;
    AddVolumeMaterial(render, "fog", float3{1.0f}, 1.0f);
    AddVolumeBox(render, "slab", float3{-50.0f, -50.0f, -0.25f}, float3{50.0f, 50.0f, 0.25f}, "fog");
    AddSurfaceOutOfView(render);
    render.AddRectLight("near", float3{0.0f, 0.0f, -0.35f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f},
                        100.0f, 100.0f, float3{1.0f}, true);
    render.AddRectLight("far", float3{0.0f, 0.0f, 0.35f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f},
                        100.0f, 100.0f, float3{1.0f}, true);
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.1f);
}

// The anisotropies of the phase-function furnace, from strongly backward to
// strongly forward.
constexpr float kPhaseAnisotropies[] = {-0.9f, -0.7f, 0.0f, 0.3f, 0.7f, 0.9f, 0.99f};

// The ball of albedo 1 and extinction 2, scattering by one lobe of
// anisotropy g, filling the narrow view, with the firefly clamp at the
// render settings' default, as a user renders it. The surface the kernels
// need is a black square 0.1 wide, 40 off to the side: it hides 6e-6 sr of
// the sky. (The square behind the camera hides the very direction a
// strongly back-scattering ball sends its light to: the frame read 0.3 %
// low at g = -0.9.)
void PhaseBall(MegaKernelRender &render, float g) {
    render.Settings().depth = 256;
    render.Settings().indirectClamp = RenderSettings{}.indirectClamp;
    render.Settings().directClamp = RenderSettings{}.directClamp;
    AddVolumeMaterial(render, "medium", float3{1.0f}, 2.0f, g);
    AddMeshVolume(render, "ball", float3{0.0f}, 1.0f, "medium");
    render.AddMaterial("aside", {float3{0.0f}, float3{0.0f}, 1.0f});
    render.AddQuad("aside",
                   {float3{-0.05f, 40.0f, -0.05f}, float3{0.05f, 40.0f, -0.05f}, float3{0.05f, 40.0f, 0.05f},
                    float3{-0.05f, 40.0f, 0.05f}},
                   float3{0.0f, -1.0f, 0.0f}, "aside");
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
}

// The media scenes have no caustic casters, through which alone the
// separable integrator's photons reach a receiver: a pass need not emit the
// million photons it emits by default to find none.
RenderSetup WithFewPhotons(RenderSetup setup) {
    if (setup.integrator != INTEGRATOR_SEPARABLE) return setup;
    setup.build = [build = setup.build](MegaKernelRender &render) {
        build(render);
        render.Settings().setInt("photonsPerPass", 1024);
    };
    return setup;
}

// Per block, one mean per render; for the GI-caching integrator, one per
// pass of a single render, as many single samples as the renders hold.
BlockSeries MediaSeries(const RenderSetup &setup, uint32_t block, uint32_t renders) {
    if (setup.integrator == INTEGRATOR_GI_CACHING) return RenderPassSeries(setup, block, renders * setup.samples);
    return RenderBlockSeries(WithFewPhotons(setup), block, renders);
}

// The same from one render continued batch after batch (setup.samples
// samples each): no render's set-up is repeated.
BlockSeries MediaBatchSeries(const RenderSetup &setup, uint32_t block, uint32_t batches) {
    if (setup.integrator == INTEGRATOR_GI_CACHING) return RenderPassSeries(setup, block, batches * setup.samples);
    return RenderBatchSeries(WithFewPhotons(setup), block, batches);
}

class MediaUnderEveryIntegrator : public ::testing::TestWithParam<INTEGRATOR_TYPE> {};

TEST_P(MediaUnderEveryIntegrator, AnAbsorbingSlabPassesItsTransmittanceAndTheSkyBesideIt) {
    const RenderSetup setup = MakeSetup(GetParam(), AbsorbingSlab, 16, 8);
    const BlockSeries blocks = MediaSeries(setup, 8, 16);
    ASSERT_EQ(blocks.size(), 4u);
    // Blocks 0 and 2 (the left columns) see the sky past the slab's side:
    // exactly its radiance; blocks 1 and 3 see it through the slab.
    for (const size_t b : {size_t{0}, size_t{2}}) ExpectBlockNear(blocks, b, 1.0f, IntegratorName(GetParam()));
    for (const size_t b : {size_t{1}, size_t{3}})
        ExpectBlockNear(blocks, b, std::exp(-0.5f), IntegratorName(GetParam()), 2e-3);
}

TEST_P(MediaUnderEveryIntegrator, AScatteringBallIsNeverBrighterThanItsSky) {
    const BlockSeries blocks = MediaSeries(MakeSetup(GetParam(), ScatteringBall, 16, 4), 4, 8);
    ASSERT_FALSE(blocks.empty());
    // Student's t for the few renders a mean comes from (a flat 4 sigma on
    // 8 renders and 48 block means failed one run in ten); the whole
    // frame's mean, of all blocks, is the tight check: a ball 10 % brighter
    // than its sky fails it.
    std::vector<float3> frame(blocks[0].size(), float3{0.0f});
    for (const auto &block : blocks)
        for (size_t r = 0; r < frame.size(); ++r) frame[r] += block[r] / static_cast<float>(blocks.size());
    const double sigmas = StudentCritical(1e-6, double(frame.size()) - 1.0);
    for (int ch = 0; ch < 3; ++ch) {
        const BlockMean whole = MeanOf(frame, ch);
        EXPECT_LE(whole.mean, 1.0 + sigmas * std::sqrt(whole.variance) + 1e-4)
            << IntegratorName(GetParam()) << " the frame, channel " << ch;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const BlockMean m = MeanOf(blocks[b], ch);
            EXPECT_LE(m.mean, 1.0 + sigmas * std::sqrt(m.variance) + 1e-4)
                << IntegratorName(GetParam()) << " block " << b << " channel " << ch;
        }
    }
    if (GetParam() == INTEGRATOR_MEGA_KERNEL) return;
    // Welch's t at the two series' spreads, each estimated from the series
    // (a flat 4 of them, estimated from 8 renders, failed one run in 25).
    const BlockSeries reference = RenderBlockSeries(MakeSetup(INTEGRATOR_MEGA_KERNEL, ScatteringBall, 16, 4), 4, 32);
    ExpectBlockSeriesAgreeAtRate(reference, blocks, IntegratorName(GetParam()), 1e-5);
}

// Lamps met on a segment that ends where the path scatters in a medium
// count when they lie before the scatter point and not past it.
TEST_P(MediaUnderEveryIntegrator, LampsBeforeAndBehindSlabsReadTheirClosedForms) {
    struct Case {
        const char *name;
        void (*build)(MegaKernelRender &);
        float expected;
    };
    // Were the lamp before the fog bank counted only on rays that leave the
    // fog unscattered, a pixel would read exp(-1) of it.
    const Case cases[] = {{"lamp before a fog bank", LampBeforeAFogBank, 1.0f},
                          {"lamp between an absorber and a fog bank", LampBetweenAnAbsorberAndAFogBank,
                           std::exp(-0.5f)},
                          {"thin slab between two lamps", ThinSlabBetweenTwoLamps, 1.0f},
                          {"lamp behind mesh slabs sharing a face",
                           [](MegaKernelRender &render) { LampBehindMeshSlabs(render, false); }, std::exp(-0.9f)},
                          {"lamp behind a mesh slab nested on its container's face",
                           [](MegaKernelRender &render) { LampBehindMeshSlabs(render, true); }, std::exp(-1.2f)}};
    for (const Case &c : cases) {
        const RenderSetup setup = MakeSetup(GetParam(), c.build, 16, 8);
        const BlockSeries blocks = MediaSeries(setup, 8, 8);
        ASSERT_EQ(blocks.size(), 4u) << c.name;
        for (size_t b = 0; b < blocks.size(); ++b)
            ExpectBlockNear(blocks, b, c.expected, std::string{IntegratorName(GetParam())} + ", " + c.name, 2e-3);
    }
}

// A ball that absorbs nothing gives the sky's light back whatever its phase
// function: the frame reads 1. Light sampling alone at the scatter points
// of a strongly forward or backward medium makes rare estimates of up to
// 4 pi times the phase function (about 190 at g = 0.9), which the default
// firefly clamp cut: under the path tracers this ball read 0.97 at g = 0.7,
// 0.64 at g = 0.9 and 0.78 at g = -0.9 (GI caching, which has no clamp,
// read 1 with twenty times the spread). Each value of the series is the
// frame's mean over one batch (one pass for GI caching); the bound is
// Student's t at the series' spread (a false failure about once in 10^5
// checks), small enough at the full path budget that a loss of 1 % exceeds
// it (0.2 to 0.8 %, the widest at g = 0).
void ExpectWhiteBallVanishes(INTEGRATOR_TYPE integrator, const std::vector<float> &anisotropies) {
    // 128 values of 1,024 paths each: 4 samples of 16 x 16 pixels, or for
    // GI caching, whose pixels hold their latest sample alone, one pass of
    // 32 x 32.
    const bool passes = integrator == INTEGRATOR_GI_CACHING;
    const uint32_t side = passes ? 32 : 16;
    const uint32_t values = static_cast<uint32_t>(DividedSamples(128));
    for (const float g : anisotropies) {
        RenderSetup setup =
            MakeSetup(integrator, [g](MegaKernelRender &render) { PhaseBall(render, g); }, side, passes ? 1 : 4);
        // No path goes off to infinity still counting itself inside the
        // ball (the walk would leave it there, and count it).
        setup.inspect = [integrator, g](MegaKernelRender &render, uint32_t) {
            const VolumeHandler *handler = VolumeHandlerOf(render);
            ASSERT_NE(handler, nullptr) << IntegratorName(integrator);
            EXPECT_EQ(handler->StrandedPaths(), 0u) << IntegratorName(integrator) << " g " << g;
        };
        const BlockSeries frame = MediaBatchSeries(setup, side, values);
        ASSERT_EQ(frame.size(), 1u) << "g " << g;
        const double sigmas = StudentCritical(1e-5, double(frame[0].size()) - 1.0);
        for (int ch = 0; ch < 3; ++ch) {
            const BlockMean m = MeanOf(frame[0], ch);
            const double bound = sigmas * std::sqrt(m.variance);
            EXPECT_LE(std::abs(m.mean - 1.0), bound + 1e-4)
                << IntegratorName(integrator) << " g " << g << " channel " << ch << ": " << m.mean << " +- "
                << std::sqrt(m.variance);
            // With fewer values (the sanitizer builds) the bound is wider
            // than the spread alone widens it: Student's t grows too.
            if (PathDivisor() == 1) {
                EXPECT_LT(bound, 0.01) << IntegratorName(integrator) << " g " << g
                                       << ": the estimate tells a loss of 1 %";
            }
        }
    }
}

TEST_P(MediaUnderEveryIntegrator, AWhiteBallVanishesWhateverItsPhaseFunction) {
    ExpectWhiteBallVanishes(GetParam(), std::vector<float>(std::begin(kPhaseAnisotropies), std::end(kPhaseAnisotropies)));
}

// The same ball at the steepest anisotropies and beyond: a user's g (or a
// texture's) of 1 or more is held to the steepest lobe the phase function
// draws and weighs alike (kMaxPhaseAnisotropy). The frame read 0.023 at
// g = 1, -1, 1.5 and -1.5 (the density was 0 / 0 at its peak, or negative)
// and 0.57 at g = 0.9999 and -0.9999 (its cosine's rounding swamped the
// lobe) under the mega-kernel and the separable pass.
TEST_P(MediaUnderEveryIntegrator, AWhiteBallVanishesAtAndBeyondTheSteepestPhaseFunction) {
    ExpectWhiteBallVanishes(GetParam(), {0.9999f, -0.9999f, 1.0f, -1.0f, 1.5f, -1.5f});
}

// A path counts its rough bounces in 8 bits: a depth limit above 255 was
// never reached, and a path in a medium that absorbs nothing, too deep to
// leave it, scattered for ever. The limit is held to 255, so such a render
// ends, with a finite picture.
TEST(MediaDepth, ALimitAboveWhatAPathCountsStillEndsItsPaths) {
    MegaKernelRender render;
    render.Settings().depth = 1000;
    AddVolumeMaterial(render, "medium", float3{1.0f}, 4.0f, 0.0f);
    AddMeshVolume(render, "fog", float3{0.0f}, 1000.0f, "medium");
    render.AddDomeLight("sky", float3{1.0f});
    render.SetCamera(float3{0.0f, 0.0f, -4.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.2f);
    ASSERT_TRUE(render.Render(4, 4, 1));
    for (const float4 &p : render.Download("beauty")) EXPECT_TRUE(std::isfinite(p.x) && p.x >= 0.0f);
}

TEST_P(MediaUnderEveryIntegrator, AnAbsorbingMeshBoundedBallReadsItsChordsTransmittance) {
    const BlockSeries blocks = MediaSeries(MakeSetup(GetParam(), AbsorbingBall, 16, 4), 4, 16);
    ASSERT_EQ(blocks.size(), 16u);
    double darkest = 1.0;
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int ch = 0; ch < 3; ++ch) {
            const BlockMean m = MeanOf(blocks[b], ch);
            darkest = std::min(darkest, m.mean);
            EXPECT_GE(m.mean, std::exp(-1.0) - StudentCritical(1e-6, double(blocks[b].size()) - 1.0) *
                                                   std::sqrt(m.variance) - 1e-4)
                << IntegratorName(GetParam()) << " block " << b << " channel " << ch;
        }
    // The blocks about the centre look through the ball's thick middle.
    EXPECT_LT(darkest, 0.6) << IntegratorName(GetParam());
    if (GetParam() == INTEGRATOR_MEGA_KERNEL) return;
    const BlockSeries reference = RenderBlockSeries(MakeSetup(INTEGRATOR_MEGA_KERNEL, AbsorbingBall, 16, 4), 4, 16);
    ExpectBlockSeriesAgreeAtRate(reference, blocks, IntegratorName(GetParam()), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Integrators, MediaUnderEveryIntegrator,
                         ::testing::Values(INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE,
                                           INTEGRATOR_GI_CACHING),
                         [](const auto &info) { return std::string{IntegratorName(info.param)}; });

// ---- lens cameras ----

struct LensCase {
    const char *camera; // "CameraType"; "" the thin lens
    INTEGRATOR_TYPE integrator;
};

void PrintTo(const LensCase &c, std::ostream *os) {
    *os << (*c.camera ? c.camera : "ThinLens") << " " << IntegratorName(c.integrator);
}

class LensCamerasUnderEveryIntegrator : public ::testing::TestWithParam<LensCase> {};

// A uniform sky of radiance 0.5 through a film far wider than the lens
// system's, with depth of field on for the thin-lens models: every sample
// that leaves the lens sees 0.5 and one the lens blocks adds neither light
// nor weight, so every pixel that counted a sample reads 0.5. A camera
// model that met another path's record at the end of its path would count
// blocked samples or drop clear ones. (The separable pass composites the
// sky through the "background" AOV, which is registered. The GI-caching
// integrator weighs its n-th sample AccumulationWeight(n).)
TEST_P(LensCamerasUnderEveryIntegrator, AUniformSkyReadsItsRadianceInEveryPixel) {
    const LensCase c = GetParam();
    MegaKernelRender render{c.integrator};
    if (*c.camera) render.Settings().setString("CameraType", c.camera);
    render.Settings().depth = 1;
    AddSurfaceOutOfView(render);
    render.AddDomeLight("sky", float3{0.5f});
    render.SetCamera(float3{0.0f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 80.0f);
    render.SceneCamera().depthOfField = 1u;
    render.SceneCamera().fstop = 2.0f;
    render.SceneCamera().focusDistance = 3.0f;
    constexpr uint32_t side = 16, spp = 4;
    ASSERT_TRUE(render.Render(side, side, spp, {"background"}));
    const std::vector<float4> beauty = render.Download("beauty");
    const compute::Buffer<float> &weights = *render.core->GetDeviceResource()->film.pixelWeights;
    float full = static_cast<float>(spp);
    if (c.integrator == INTEGRATOR_GI_CACHING) {
        full = 0.0f;
        for (uint32_t n = 1; n <= spp; ++n) full += AurenIntegrator::AccumulationWeight(n, n);
    }
    int counted = 0, blocked = 0;
    for (uint32_t i = 0; i < side * side; ++i) {
        const float w = weights.read(i);
        EXPECT_GE(w, 0.0f) << "pixel " << i;
        EXPECT_LE(w, full) << "pixel " << i;
        if (w < full) ++blocked;
        if (w == 0.0f) continue;
        ++counted;
        EXPECT_NEAR(beauty[i].x, 0.5f, 1e-5f) << "pixel " << i << " weight " << w;
    }
    EXPECT_GT(counted, static_cast<int>(side * side) / 2);
    // The lens system blocks samples off the axis; the thin lenses none.
    if (std::string{c.camera} == "Physical") EXPECT_GT(blocked, 0);
    else EXPECT_EQ(blocked, 0);
}

std::vector<LensCase> LensCases() {
    std::vector<LensCase> cases;
    for (const char *camera : {"Physical", "", "Progressive", "AreaRestir"})
        for (const INTEGRATOR_TYPE integrator :
             {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT, INTEGRATOR_SEPARABLE, INTEGRATOR_GI_CACHING})
            cases.push_back({camera, integrator});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cameras, LensCamerasUnderEveryIntegrator, ::testing::ValuesIn(LensCases()),
                         [](const auto &info) {
                             return std::string{*info.param.camera ? info.param.camera : "ThinLens"} +
                                    IntegratorName(info.param.integrator);
                         });

// ---- guided walker and guides ----

// The closed box [-1, 1]^3 of grey walls lit by a rect light under its
// ceiling, seen from inside.
void LitBox(MegaKernelRender &render) {
    render.AddMaterial("grey", {float3{0.6f}, float3{0.0f}, 1.0f});
    render.AddClosedBox("grey");
    render.AddRectLight("lamp", float3{0.0f, 0.95f, 0.0f}, float3{0.0f, -1.0f, 0.0f}, float3{0.0f, 0.0f, 1.0f},
                        0.6f, 0.6f, float3{6.0f});
    render.SetCamera(float3{0.0f, 0.0f, -0.9f}, float3{0.0f, 0.0f, 1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.6f);
}

// The lit box with a ball of subsurface weight 1 (black diffuse, so only
// the walk brings light out), walked by the guided walker.
void GuidedWalkBox(MegaKernelRender &render) {
    render.Settings().depth = 6;
    render.Settings().setString("SubsurfaceWalker", "Guided");
    LitBox(render);
    AddSubsurfaceMaterial(render, "skin", float3{0.9f, 0.6f, 0.4f}, float3{0.5f, 0.25f, 0.1f}, 0.3f);
    render.AddSphere("ball", float3{0.0f, -0.4f, 0.2f}, 0.4f, "skin", 12, 24);
}

// The walker learns from the light that a walk's exit sees: the gradient it
// gathers in a pass (the last pass's, left in its optimizer) has the same
// distribution under both integrators, and so has the picture.
TEST(GuidedComponentsUnderTheWavefront, TheGuidedWalkLearnsAndRendersAsUnderTheMegaKernel) {
    std::vector<double> norms[2];
    BlockSeries images[2];
    const INTEGRATOR_TYPE types[2] = {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT};
    for (int k = 0; k < 2; ++k) {
        // Each render a seed of its own, the two integrators' apart, so that
        // the test repeats its figures (but for the last digits of the
        // wavefront's gradient sums, whose order its threads decide): its 13
        // bounds of 4 standard errors, each estimated from 16 renders, would
        // be passed by chance about one run in 200 with the clock's seeds.
        RenderSetup setup = MakeSetup(types[k], SeededRenders(1000 * (k + 1), GuidedWalkBox), 16, 2);
        setup.inspect = [&, k](MegaKernelRender &render, uint32_t) {
            const IntegratorImpl *integrator = IntegratorOf(render);
            ASSERT_NE(integrator, nullptr);
            const auto *walker = dynamic_cast<const GuidedSubsurfaceWalker *>(integrator->GetSubsurfaceWalker());
            ASSERT_NE(walker, nullptr) << IntegratorName(types[k]);
            const compute::BufferView<float> g = walker->Optimizer().Gradients();
            double sum = 0.0;
            for (size_t i = 0; i < g.size(); ++i) sum += double(g[i]) * g[i];
            norms[k].push_back(std::sqrt(sum));
        };
        images[k] = RenderBlockSeries(setup, 8, 16);
    }
    ExpectBlockSeriesAgree(images[0], images[1], "guided walk");
    double mean[2] = {}, variance[2] = {};
    for (int k = 0; k < 2; ++k) {
        const double n = static_cast<double>(norms[k].size());
        for (const double v : norms[k]) mean[k] += v / n;
        for (const double v : norms[k]) variance[k] += (v - mean[k]) * (v - mean[k]) / (n - 1.0) / n;
    }
    EXPECT_GT(mean[0], 0.0) << "the walks of the mega-kernel teach the walker";
    EXPECT_LE(std::abs(mean[0] - mean[1]), 4.0 * std::sqrt(variance[0] + variance[1]))
        << "gradient per pass: mega-kernel " << mean[0] << ", wavefront " << mean[1];
    ReportStatistic("walker gradient", std::abs(mean[0] - mean[1]), 4.0 * std::sqrt(variance[0] + variance[1]));
}

// The guides run under the wavefront as requested (no stand-in) and write
// the training records of a pass as under the mega-kernel: each path keeps
// its vertices and the light credited to them, whichever stages and threads
// meet it.
TEST(GuidedComponentsUnderTheWavefront, TheGuidesCollectTheMegaKernelsTrainingRecords) {
    constexpr uint32_t kRenders = 16;
    for (const char *evaluator : {"Guiding", "Focal", "G3D"}) {
        std::vector<double> counts[2];
        const INTEGRATOR_TYPE types[2] = {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT};
        for (int k = 0; k < 2; ++k) {
            // Each render a seed of its own, the two integrators' apart: with
            // the clock's, the counts' difference (a t statistic of 14
            // degrees of freedom) passed its bound of 4 standard errors
            // about one run in 300, as the seed sweep did too (1 run of 100).
            // Now 16 renders a side and Student's t bound at Welch's degrees
            // of freedom, as the block agreements take.
            RenderSetup setup = MakeSetup(types[k],
                                          SeededRenders(1000 * (k + 1),
                                                        [evaluator](MegaKernelRender &render) {
                                                            render.Settings().depth = 4;
                                                            render.Settings().setString("SurfaceEvaluator", evaluator);
                                                            LitBox(render);
                                                        }),
                                          16, 1);
            setup.inspect = [&, k](MegaKernelRender &render, uint32_t) {
                const IntegratorImpl *integrator = IntegratorOf(render);
                ASSERT_NE(integrator, nullptr);
                const SurfaceEvaluator *e = integrator->GetSurfaceEvaluator();
                EXPECT_GT(e->PathStateBytes(), 0u) << evaluator << " keeps its vertices per path";
                if (const auto *grid = dynamic_cast<const GuidedEvaluator *>(e))
                    counts[k].push_back(grid->RecordCount());
                else if (const auto *mixture = dynamic_cast<const GaussianGuidingEvaluator *>(e))
                    counts[k].push_back(mixture->RecordCount());
                else
                    ADD_FAILURE() << evaluator << " under " << IntegratorName(types[k]) << " is not a guide";
            };
            RenderBlockSeries(setup, 16, kRenders);
        }
        double mean[2] = {}, variance[2] = {};
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(counts[k].size(), kRenders) << evaluator;
            const double n = kRenders;
            for (const double v : counts[k]) mean[k] += v / n;
            for (const double v : counts[k]) variance[k] += (v - mean[k]) * (v - mean[k]) / (n - 1.0) / n;
        }
        EXPECT_GT(mean[0], 16.0) << evaluator << ": paths leave records";
        const double bound =
            WelchCritical(1e-6, variance[0], kRenders, variance[1], kRenders) * std::sqrt(variance[0] + variance[1]) +
            1.0;
        EXPECT_LE(std::abs(mean[0] - mean[1]), bound)
            << evaluator << ": mega-kernel " << mean[0] << ", wavefront " << mean[1];
        ReportStatistic(std::string{evaluator} + " records", std::abs(mean[0] - mean[1]), bound);
    }
}

} // namespace
} // namespace orvane::test


