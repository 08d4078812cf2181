// UsdPreviewSurface's workflows and layers at values other than their
// defaults, on a sphere under a uniform white dome of radiance 1 (what it
// reflects there is its reflectance; SphereStages.h), through real Hydra on
// both of UsdImaging's paths. The definition (shaderDefs.usda) gives, for a
// smooth surface (roughness 0) seen at the cosine c to its normal:
// - metallic 1: F0 and F90 are both the diffuse colour, so the surface
//   reflects that colour at every angle, read per channel over every ring;
// - useSpecularWorkflow 1: Schlick's F0 + (1 - F0)(1 - c)^5 with F0 =
//   specularColor and a white edge; the largest channel (whose edge is
//   white here too: the renderer tints the edge by the colour over that
//   channel) follows the curve out to the rim, every channel near normal
//   incidence;
// - clearcoat: a second, white specular layer of index 1.5 on top, F0 =
//   0.04, weighed by clearcoat; read over a black surface that reflects
//   nothing else at normal incidence (of ior 1, of no specular colour, or a
//   black metal) near normal incidence only, where the definition's Schlick
//   term and the renderer's exact dielectric reflectance agree.
// Near normal incidence is the disc within 0.25 of the centre (c > 0.968,
// where Schlick's term is below 1e-7). A white surface reflects no more
// than the dome sends (it never reads above 1) and a white metal reflects
// all of it (1 within 1 %).

#include "Support/Concat.h"
#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"
#include "Support/SphereStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;
using preview::Num;


std::string Colour(const float3 &c) { return preview::Vec(c.x, c.y, c.z); }

// The material /World/look: a preview surface of `inputs`.
std::string Look(const std::string &inputs) { return preview::Material("look", inputs); }

// What lights the sphere instead of the dome: a black wall of emission 1
// behind the camera, wide enough to fill what the disc's middle mirrors,
// of the preview surface's other `inputs` besides.
std::string Wall(const std::string &inputs = "") {
    return preview::Material("glow", Concat("        color3f inputs:diffuseColor = (0, 0, 0)\n", inputs,
                                            "        color3f inputs:emissiveColor = (1, 1, 1)\n")) +
           preview::Quad({.name = "wall", .x0 = -50, .x1 = 50, .y0 = -50, .y1 = 50, .z = 12, .down = true,
                          .material = "glow", .stName = ""});
}

// A mirror's reading, the same at every sample but for where in its pixel
// each falls: within 0.5 % of what is expected (a 1 % loss fails), and a
// floor of 1e-5 for a reading near 0.
double Bound(double expected) { return 0.005 * expected + 1e-5; }

// Which rings of the disc follow the definition's curve beyond its centre.
enum class Rings { CentreOnly, EveryChannel, LargestChannel };

struct MirrorCase {
    const char *what;
    std::string inputs;
    float3 f0, f90; // the reflectance at normal and at grazing incidence, per channel
    Rings rings;
    // Samples a pixel: a mirror reads the same at every sample; a coat is
    // drawn beside the layer below it, and its 0.04 (and half of it) needs some
    // 2 x 10^3 samples a pixel for a 1 % loss to show.
    int samples = 16;
};

std::vector<MirrorCase> MirrorCases() {
    const float3 metal{0.9f, 0.6f, 0.3f}, specular{0.6f, 0.3f, 0.15f}, white{1.0f};
    const std::string smooth = "        float inputs:roughness = 0\n";
    const std::string black = "        color3f inputs:diffuseColor = (0, 0, 0)\n";
    // A black surface whose own specular layer (ior 1: F0 = 0) reflects
    // nothing at normal incidence: what the centre reads is the coat's.
    const std::string bare = black + smooth + "        float inputs:ior = 1\n";
    const std::string coat = "        float inputs:clearcoat = 1\n        float inputs:clearcoatRoughness = 0\n";
    return {
        {"metallic 1: F0 and F90 are the diffuse colour",
         "        float inputs:metallic = 1\n        color3f inputs:diffuseColor = " + Colour(metal) + "\n" + smooth,
         metal, metal, Rings::EveryChannel},
        {"the specular workflow: F0 is the specular colour",
         "        int inputs:useSpecularWorkflow = 1\n        color3f inputs:specularColor = " + Colour(specular) +
             "\n" + black + smooth,
         specular, white, Rings::LargestChannel},
        {"the specular workflow ignores metallic",
         "        int inputs:useSpecularWorkflow = 1\n        float inputs:metallic = 1\n"
         "        color3f inputs:specularColor = " + Colour(specular) + "\n" + black + smooth,
         specular, white, Rings::LargestChannel},
        {"the metallic workflow ignores the specular colour",
         "        float inputs:metallic = 1\n        color3f inputs:specularColor = (0, 0, 0)\n"
         "        color3f inputs:diffuseColor = " + Colour(metal) + "\n" + smooth,
         metal, metal, Rings::EveryChannel},
        {"clearcoat 1 over black: the coat's 0.04",
         bare + "        float inputs:clearcoat = 1\n        float inputs:clearcoatRoughness = 0\n", float3{0.04f}, white,
         Rings::CentreOnly, 2048},
        {"clearcoat 0.5 over black: half the coat's 0.04",
         bare + "        float inputs:clearcoat = 0.5\n        float inputs:clearcoatRoughness = 0\n", float3{0.02f}, white,
         Rings::CentreOnly, 2048},
        // Over a surface that reflects nothing else the coat is the only
        // lobe drawn, so a few samples a pixel show 1 %.
        {"clearcoat 1 over the specular workflow's black of no specular colour",
         "        int inputs:useSpecularWorkflow = 1\n        color3f inputs:specularColor = (0, 0, 0)\n" + black +
             smooth + coat,
         float3{0.04f}, white, Rings::CentreOnly, 256},
        {"clearcoat 1 over a black metal", "        float inputs:metallic = 1\n" + black + smooth + coat, float3{0.04f},
         white, Rings::CentreOnly, 256},
    };
}

// Schlick's transition from f0 to f90 at the cosine.
float3 Reflectance(const MirrorCase &c, double cosine) {
    float3 f;
    for (int k = 0; k < 3; ++k) f[k] = float(c.f0[k] + (c.f90[k] - c.f0[k]) * std::pow(1.0 - cosine, 5.0));
    return f;
}

class PreviewSurfaceWorkflow : public HydraPopulationTest {};

TEST_P(PreviewSurfaceWorkflow, ASmoothSurfaceReflectsTheDefinitionsF0) {
    for (const MirrorCase &c : MirrorCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<compute::float4> picture =
            sphere::Render(sphere::Stage(Look(c.inputs)), GetParam(), c.samples);
        const sphere::Ring middle{0.0, 0.25};
        const sphere::RingReading centre =
            sphere::ReadRing(picture, middle, [&c](double cosine) { return Reflectance(c, cosine); });
        for (int k = 0; k < 3; ++k) {
            // Within 0.3 % and four standard errors, those small enough
            // (below 0.6 %) that a 1 % loss fails.
            const double error = sphere::ReadDisc(picture, k, middle).error;
            EXPECT_NEAR(centre.seen[k], centre.wanted[k], 0.003 * centre.wanted[k] + 4.0 * error + 1e-5)
                << "channel " << k << ", standard error " << error;
            EXPECT_LT(4.0 * error, 0.006 * centre.wanted[k]) << "channel " << k << ": too noisy to show 1 %";
        }
        std::printf("statistic: %s: the centre reads (%.4f, %.4f, %.4f), expected (%.4f, %.4f, %.4f)\n", c.what,
                    centre.seen.x, centre.seen.y, centre.seen.z, centre.wanted.x, centre.wanted.y, centre.wanted.z);
        if (c.rings == Rings::CentreOnly) continue;
        int largest = 0;
        for (int k = 1; k < 3; ++k)
            if (c.f0[k] > c.f0[largest]) largest = k;
        for (const sphere::Ring &ring : {sphere::Ring{0.25, 0.5}, sphere::Ring{0.5, 0.8}, sphere::Ring{0.8, 0.95}}) {
            const sphere::RingReading r =
                sphere::ReadRing(picture, ring, [&c](double cosine) { return Reflectance(c, cosine); });
            for (int k = 0; k < 3; ++k) {
                if (c.rings == Rings::LargestChannel && k != largest) continue;
                EXPECT_NEAR(r.seen[k], r.wanted[k], Bound(r.wanted[k]))
                    << "channel " << k << ", the ring from " << ring.from << " to " << ring.to;
            }
        }
    }
}

struct FurnaceCase {
    std::string what;
    std::string inputs;
    bool whole; // reflects all of the dome: reads 1 within 1 %
};

std::vector<FurnaceCase> FurnaceCases() {
    const std::string white = "        color3f inputs:diffuseColor = (1, 1, 1)\n";
    std::vector<FurnaceCase> cases{
        {"a smooth white metal", "        float inputs:metallic = 1\n        float inputs:roughness = 0\n" + white, true},
        {"a rough white metal", "        float inputs:metallic = 1\n        float inputs:roughness = 0.7\n" + white, true},
        {"half metal, half white dielectric", "        float inputs:metallic = 0.5\n        float inputs:roughness = 0.3\n" + white,
         false},
        {"white under a rough clearcoat",
         white + "        float inputs:clearcoat = 1\n        float inputs:clearcoatRoughness = 0.3\n"
                 "        float inputs:roughness = 0.2\n",
         false},
    };
    // The specular workflow's white over a grey specular colour, whose F0 is
    // the colour (an index of up to 199), smooth-ish and rough.
    for (const char *colour : {"0.3", "0.5", "0.7", "1"})
        for (const char *roughness : {"0.1", "0.6"})
            cases.push_back({std::string("white of the specular workflow, a specular colour of ") + colour +
                                 ", roughness " + roughness,
                             white + "        int inputs:useSpecularWorkflow = 1\n        color3f inputs:specularColor = (" +
                                 colour + ", " + colour + ", " + colour + ")\n        float inputs:roughness = " +
                                 roughness + "\n",
                             false});
    return cases;
}

// 256 samples a pixel: the disc's mean of some 2400 pixels then has a
// standard error far below 0.25 % (checked), so that a 1 % loss or gain
// shows. Each ring of the disc is read on its own: a gain at grazing views
// does not hide behind a loss at the centre.
TEST_P(PreviewSurfaceWorkflow, AWhiteSurfaceReflectsNoMoreThanTheDome) {
    for (const FurnaceCase &c : FurnaceCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<compute::float4> picture = sphere::Render(sphere::Stage(Look(c.inputs)), GetParam(), 256);
        for (int k = 0; k < 3; ++k) {
            const sphere::DiscReading disc = sphere::ReadDisc(picture, k);
            EXPECT_LT(4.0 * disc.error, 0.0025) << "channel " << k << ": too noisy to show 1 %";
            if (c.whole) {
                EXPECT_NEAR(disc.mean, 1.0, 0.01) << "channel " << k;
            }
            for (const sphere::Ring &ring : {sphere::Ring{0.0, 0.5}, sphere::Ring{0.5, 0.8}, sphere::Ring{0.8, 0.95}}) {
                const sphere::DiscReading r = sphere::ReadDisc(picture, k, ring);
                EXPECT_LE(r.mean, 1.0 + 4.0 * r.error + 1e-3)
                    << "channel " << k << ", the ring from " << ring.from << " to " << ring.to << ": " << r.mean
                    << " +- " << r.error;
            }
            if (k == 0)
                std::printf("statistic: %s reads %.4f (+- %.4f) over the disc, bound %s\n", c.what.c_str(), disc.mean,
                            disc.error, c.whole ? "1 +- 0.01" : "at most 1");
        }
    }
}

// Under GI caching a white metal reflects the whole dome at every roughness
// (docs/rendering.md's row of integrator 4): its four light samples count
// nothing of a mirror's lobe and almost nothing of a lobe of roughness 0.1,
// so the mirror ray, which leaves the scene here, carries the dome for the
// share of the lobe that they leave it, all of it up to roughness 0.1 and
// none from 0.3. Every case reads 1 within 0.5 per cent and four standard
// errors that together stay below 1 per cent, so a 1 per cent loss or gain
// fails: the mirrors at a few samples a pixel; the light samples' estimate
// of a lobe of roughness 0.3 is noisy (a few large samples where one meets
// the lobe) and takes 2,048; at 0.2, where the mirror ray and the light
// samples each carry about half the lobe, 4,096; 0.6 takes 128. No ring of
// the disc reads above 1 by more than its noise.
TEST_P(PreviewSurfaceWorkflow, AWhiteMetalReflectsTheWholeDomeUnderGICaching) {
    struct Case {
        const char *roughness;
        int samples;
        double noise; // the largest four standard errors of the disc's mean that show the bound
    };
    for (const Case &c : {Case{"0", 16, 0.0025}, Case{"0.1", 16, 0.0025}, Case{"0.2", 4096, 0.005},
                          Case{"0.3", 2048, 0.005}, Case{"0.6", 128, 0.004}}) {
        SCOPED_TRACE(std::string("roughness ") + c.roughness);
        const std::string look = Look(Concat("        float inputs:metallic = 1\n"
                                             "        color3f inputs:diffuseColor = (1, 1, 1)\n"
                                             "        float inputs:roughness = ",
                                             c.roughness, "\n"));
        const std::vector<compute::float4> picture = sphere::Render(sphere::Stage(look), GetParam(), c.samples, 4);
        const sphere::DiscReading disc = sphere::ReadDisc(picture, 0);
        EXPECT_NEAR(disc.mean, 1.0, 0.005 + 4.0 * disc.error) << disc.mean << " +- " << disc.error;
        EXPECT_LT(4.0 * disc.error, c.noise * NoiseWidening(c.samples)) << "too noisy to show the bound";
        for (const sphere::Ring &ring : {sphere::Ring{0.0, 0.5}, sphere::Ring{0.5, 0.8}, sphere::Ring{0.8, 0.95}}) {
            const sphere::DiscReading r = sphere::ReadDisc(picture, 0, ring);
            EXPECT_LE(r.mean, 1.0 + 4.0 * r.error + 1e-3)
                << "the ring from " << ring.from << " to " << ring.to << ": " << r.mean << " +- " << r.error;
        }
        std::printf("statistic: integrator 4: a white metal of roughness %s reads %.4f (+- %.4f) under the dome\n",
                    c.roughness, disc.mean, disc.error);
    }
}

// A smooth clearcoat over a surface that reflects nothing else (the
// specular workflow's black of no specular colour) mirrors what faces it, a
// wall of emission 1 behind the camera, at the coat's 0.04 near normal
// incidence, under every integrator: the path tracers within 1 per cent;
// the GI-caching integrator, whose reflection term is its one specular
// lobe blended by Schlick's curve, within its approximation's 5 per cent.
TEST_P(PreviewSurfaceWorkflow, AClearcoatOverBlackReflectsUnderEveryIntegrator) {
    const std::string look =
        Look("        int inputs:useSpecularWorkflow = 1\n        color3f inputs:specularColor = (0, 0, 0)\n"
             "        color3f inputs:diffuseColor = (0, 0, 0)\n        float inputs:clearcoat = 1\n"
             "        float inputs:clearcoatRoughness = 0\n");
    const std::string stage = sphere::Stage(look, Wall());
    for (const int integrator : {0, 1, 3, 4}) {
        SCOPED_TRACE("integrator " + std::to_string(integrator));
        const std::vector<compute::float4> picture = sphere::Render(stage, GetParam(), 64, integrator);
        const sphere::DiscReading centre = sphere::ReadDisc(picture, 0, sphere::Ring{0.0, 0.25});
        const double bound = integrator == 4 ? 0.05 * 0.04 : 0.01 * 0.04 + 4.0 * centre.error;
        EXPECT_NEAR(centre.mean, 0.04, bound) << centre.mean << " +- " << centre.error;
        std::printf("statistic: integrator %d: a clearcoat over black reflects %.5f of a wall of emission 1\n",
                    integrator, centre.mean);
    }
}

// A smooth white metal mirrors such a wall, one that reflects nothing (of
// index 1), whole, at every view cosine whose mirror ray meets it: 1 near
// normal incidence (the disc within 0.25 of its centre, cosines above
// 0.97) and from there to 0.87 (the ring to 0.5), as a mirror's reflection
// takes no cosine. The path tracer within 1 per cent. GI caching brings the
// wall through its secondary filter, which near the wall's reflected edge
// (at 0.62) spreads the dark beyond it over a few pixels: within 1 per cent
// at the centre, 4 per cent over the ring (it reads 0.966); a reflectance
// scaled by the view cosine read 0.984 and 0.889.
TEST_P(PreviewSurfaceWorkflow, AWhiteMetalMirrorsAWallWhole) {
    const std::string look = Look("        float inputs:metallic = 1\n"
                                  "        color3f inputs:diffuseColor = (1, 1, 1)\n"
                                  "        float inputs:roughness = 0\n");
    const std::string stage = sphere::Stage(look, Wall("        float inputs:ior = 1\n"));
    struct Case {
        sphere::Ring ring;
        double giBound; // GI caching's
    };
    for (const int integrator : {0, 4}) {
        SCOPED_TRACE("integrator " + std::to_string(integrator));
        const std::vector<compute::float4> picture = sphere::Render(stage, GetParam(), 16, integrator);
        for (const Case &c : {Case{{0.0, 0.25}, 0.01}, Case{{0.25, 0.5}, 0.04}}) {
            const sphere::DiscReading r = sphere::ReadDisc(picture, 0, c.ring);
            const double bound = integrator == 4 ? c.giBound : 0.01 + 4.0 * r.error;
            EXPECT_NEAR(r.mean, 1.0, bound) << "the ring from " << c.ring.from << " to " << c.ring.to << ": "
                                            << r.mean << " +- " << r.error;
            std::printf("statistic: integrator %d: a white mirror reflects %.4f (+- %.4f) of a wall of emission 1 "
                        "from %.2f to %.2f\n",
                        integrator, r.mean, r.error, c.ring.from, c.ring.to);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Population, PreviewSurfaceWorkflow,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
