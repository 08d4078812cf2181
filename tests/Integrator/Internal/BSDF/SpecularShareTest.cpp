// A share of a closure's specular and coat lobes set apart (the light of
// near-mirror lobes that the GI-caching integrator gathers along its mirror
// ray): in a white furnace, what the closure less the share scatters plus
// what the share reflects is what the whole closure scatters, for mirrors
// and narrow rough lobes, metal and dielectric, coat, head-on and at 60
// degrees: no light is lost or counted twice.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Integrator/Internal/BSDF/SpecularShare.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"
#include "Support/Concat.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

struct ShareCase {
    const char *what;
    bool vray;
    float3 base;      // the diffuse colour, or the metal's
    float metalness;  // 1: a metal of the base colour
    float specular;   // the dielectric layer's weight (index 1.5)
    float roughness;  // of the specular layer
    float coat;       // its weight, of roughness coatRoughness
    float coatRoughness;
    SpecularShare share;
};

// The closure of the case as the node fills it, before the transform.
SurfaceClosure Closure(const ShareCase &c) {
    SurfaceClosure s;
    s.weight = 1.0f;
    s.normal = float3{0, 0, 1};
    s.baseColor = c.base;
    s.specularBaseSubsurface = float3{c.specular, 1.0f, 0.0f};
    s.metalnessTransmissionSheen = float3{c.metalness, 0.0f, 0.0f};
    s.specularColor = float3{1.0f};
    s.specularIOR = 1.5f;
    s.specularRoughness = c.roughness;
    // The V-Ray material's Fresnel reflections on.
    s.reflectionColor = float3{c.vray ? 1.0f : 0.0f, 0.0f, 0.0f};
    s.transmissionIOR = 1.5f;
    s.coat = c.coat;
    s.coatRoughness = c.coatRoughness;
    return s;
}

std::vector<ShareCase> Cases() {
    const float3 white{1.0f}, black{0.0f}, copper{0.9f, 0.6f, 0.3f};
    return {
        {"a white mirror, all of it", false, white, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, {1.0f, 0.0f}},
        {"a copper mirror, half of it", false, copper, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0.5f, 0.0f}},
        {"a white metal of roughness 0.05, all of it", false, white, 1.0f, 0.0f, 0.05f, 0.0f, 0.0f, {1.0f, 0.0f}},
        {"a white metal of roughness 0.2, half of it", false, white, 1.0f, 0.0f, 0.2f, 0.0f, 0.0f, {0.5f, 0.0f}},
        {"a copper metal of roughness 0.2, a fifth of it", false, copper, 1.0f, 0.0f, 0.2f, 0.0f, 0.0f, {0.2f, 0.0f}},
        {"white under a smooth dielectric layer", false, white, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, {1.0f, 0.0f}},
        {"white under a dielectric layer of roughness 0.15, most of it", false, white, 0.0f, 1.0f, 0.15f, 0.0f, 0.0f,
         {0.85f, 0.0f}},
        {"a coat of roughness 0.01 over a black metal", false, black, 1.0f, 0.0f, 0.5f, 1.0f, 0.01f, {0.0f, 1.0f}},
        {"a coat of roughness 0.2 over white under a rough layer, half the coat", false, white, 0.0f, 1.0f, 0.5f, 1.0f,
         0.2f, {0.0f, 0.5f}},
        {"a smooth coat over a smooth white metal, both", false, white, 1.0f, 0.0f, 0.0f, 1.0f, 0.01f, {1.0f, 1.0f}},
        {"the V-Ray material: white under a reflection of roughness 0.1", true, white, 0.0f, 1.0f, 0.1f, 0.0f, 0.0f,
         {1.0f, 0.0f}},
    };
}

} // namespace

TEST(SpecularShare, TheShareAndTheRestReflectWhatTheWholeClosureDoes) {
    const StandardSurfaceBSDF standard;
    const VRayMtlBSDF vray;
    // Mirrors are exact, and a narrow lobe alone, drawn by its visible
    // normals, has weights near its albedo; a lobe drawn beside the diffuse
    // one has weights of 0 or about twice its share, and needs 10^6 samples
    // for four standard errors of the two estimates to stay below 0.4 per
    // cent (fewer samples under the sanitizers).
    const int kSamples = orvane::test::DividedSamples(1000000);
    const float widening = float(orvane::test::NoiseWidening(1000000));
    float worst = 0.0f;
    for (const ShareCase &c : Cases())
        for (const float theta : {0.0f, 60.0f}) {
            const std::string what = orvane::test::Concat(c.what, ", at ", std::to_string(int(theta)), " degrees");
            const BSDF &bsdf = c.vray ? static_cast<const BSDF &>(vray) : standard;
            const float3 wo = LocalDirection(theta, 30.0f);
            ShaderGlobals sg = MakeShadingPoint(wo);
            SurfaceClosure whole = Closure(c);
            bsdf.TransformClosure(&sg, &whole);
            SurfaceClosure rest = whole;
            RemoveSpecularShare(rest, c.share);
            const float3 share = SpecularShareReflectance(whole, LayerCosine(sg.rayDirection, sg.normal), c.share);
            const Furnace all = WhiteFurnace(bsdf, whole, sg, wo, kSamples, orvane::test::NextTestSeed());
            const Furnace kept = WhiteFurnace(bsdf, rest, sg, wo, kSamples, orvane::test::NextTestSeed());
            for (int k = 0; k < 3; ++k) {
                const float noise = 4.0f * std::hypot(all.standardError[k], kept.standardError[k]);
                // Within 0.5 per cent of what the closure scatters and the
                // noise, together below 1 per cent: a 1 per cent loss or gain
                // fails.
                EXPECT_NEAR(kept.mean[k] + share[k], all.mean[k], 0.005f * all.mean[k] + noise + 1e-5f)
                    << what << ", channel " << k << ": the rest " << kept.mean[k] << ", the share " << share[k];
                EXPECT_LT(noise, 0.005f * widening * all.mean[k] + 1e-5f) << what << ": too noisy to show 1 per cent";
                if (all.mean[k] > 0.0f)
                    worst = std::max(worst, std::abs(kept.mean[k] + share[k] - all.mean[k]) / all.mean[k]);
            }
            // The share takes something wherever the lobes it names reflect.
            EXPECT_GT(share.x, 0.0f) << what;
        }
    std::printf("statistic: the share and the rest miss the whole closure by at most %.4f of it\n", worst);
}
