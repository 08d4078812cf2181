// The direct one-lobe forms of the standard surface (a lambert or Oren-Nayar
// diffuse reflector, a plain conductor) against the layered mixture that
// every other closure takes, bit for bit: values, densities, sampled
// directions and their weights, events, the profile and the draws, for the
// combined call and the separate ones, over random closures of each kind,
// shading frames (bumped or not, seen from either side), directions above,
// below and grazing, and interiors. Mixed closures from the same draws must
// keep the mixture (and agree with it trivially).

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/SingleLobe.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

enum class Kind { Lambert, OrenNayar, Metal, Mixed };

// Node parameters of each kind, as the scene's nodes fill them: the lambert
// node's closure (diffuse weight only), a standard surface with its base
// alone, the scene generator's metal (metalness 1, white specular and edge
// tint, any roughness, sometimes anisotropic), and anything.
SurfaceClosure Parameters(Kind kind, ClosureDraw &draw, const float3 &n) {
    if (kind == Kind::Mixed) return draw.Parameters(n);
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = draw.Uniform() < 0.5f ? n : normalize(n + 0.4f * draw.Direction());
    c.solid = true;
    c.specularIOR = 1.5f;
    c.coatRoughness = 1.0f;
    c.specularRoughness = 1.0f;
    switch (kind) {
    case Kind::Lambert: {
        float3 color = draw.Color();
        const float largest = std::max(std::max(color.x, color.y), color.z);
        c.baseColor = color / (largest > 0.0f ? largest : 1.0f);
        c.specularBaseSubsurface = float3{0.0f, largest, 0.0f};
        break;
    }
    case Kind::OrenNayar:
        c.baseColor = draw.Color();
        c.diffuseRoughness = draw.Amount();
        c.specularBaseSubsurface = float3{0.0f, draw.Uniform(0.2f, 1.0f), 0.0f};
        c.subsurfaceRadius = float3{1.0f};
        break;
    default: // Kind::Metal
        c.baseColor = draw.Color();
        c.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f};
        c.metalnessTransmissionSheen = float3{1.0f, 0.0f, 0.0f};
        c.specularColor = float3{1.0f};
        c.specularRoughness = draw.Uniform() < 0.2f ? 0.0f : draw.Amount();
        c.specularAnisotropy = draw.Uniform() < 0.7f ? 0.0f : draw.Uniform(-1.0f, 1.0f);
        c.specularRotation = draw.Uniform() < 0.7f ? 0.0f : draw.Uniform();
        break;
    }
    return c;
}

const char *Name(Kind kind) {
    switch (kind) {
    case Kind::Lambert: return "lambert";
    case Kind::OrenNayar: return "oren-nayar";
    case Kind::Metal: return "metal";
    default: return "mixed";
    }
}

} // namespace

TEST(StandardSurfaceSingleLobe, AgreesBitForBitWithTheLayeredMixture) {
    const StandardSurfaceBSDF direct{false, true}, layered{false, false};
    ClosureDraw draw{29u};
    for (const Kind kind : {Kind::Lambert, Kind::OrenNayar, Kind::Metal, Kind::Mixed}) {
        // How often each kind took each route, and reached the lobe's work.
        std::array<int, 3> routes{};
        int sampled = 0, evaluated = 0;
        const int cases = 4000;
        for (int i = 0; i < cases; ++i) {
            const std::string what = std::string(Name(kind)) + " case " + std::to_string(i);
            const uint32_t instance = 5u;
            float3 wo;
            const ShaderGlobals sg = draw.ShadingPoint(instance, wo);
            SurfaceClosure c = Parameters(kind, draw, sg.normal);
            c.backFacing = sg.backFacing;
            direct.TransformClosure(&sg, &c);
            float3 wi = draw.Direction();
            if (draw.Uniform() < 0.7f && dot(wi, sg.normal) < 0.0f) wi = -wi;
            // Mostly outside every interior: inside one, the mixture's rules hold.
            const SubsurfaceProfile arrived = draw.Uniform() < 0.8f ? SubsurfaceProfile{} : draw.Profile(instance);

            Onb onb;
            onb.Construct(c.normal, sg.tangent);
            const SingleLobe route =
                SingleLobeOf(LobeWeightsOf(c, 8.0f), c, sg, arrived, normalize(onb.GetTransform(wo)));
            ++routes[static_cast<int>(route)];

            const uint32_t seed = 5000u + static_cast<uint32_t>(i);
            SamplerState directSampler = MakeSampler(seed), layeredSampler = MakeSampler(seed);
            SamplerState unused = MakeSampler(seed + 3u);
            SubsurfaceProfile directProfile = arrived, layeredProfile = arrived;
            SurfaceEvaluation directEvaluation = Poisoned<SurfaceEvaluation>();
            SurfaceSample directSample = Poisoned<SurfaceSample>();
            SurfaceEvaluation layeredEvaluation = Poisoned<SurfaceEvaluation>();
            SurfaceSample layeredSample = Poisoned<SurfaceSample>();
            direct.EvaluateAndSample(directSampler, wi, wo, &c, &sg, directProfile, directEvaluation, directSample);
            layered.EvaluateAndSample(layeredSampler, wi, wo, &c, &sg, layeredProfile, layeredEvaluation,
                                      layeredSample);
            ExpectSameEvaluation(directEvaluation, layeredEvaluation, what + " (combined)");
            ExpectSameSample(directSample, layeredSample, what + " (combined)");
            ExpectSameProfile(directProfile, layeredProfile, what + " (combined)");
            EXPECT_EQ(Bits(directSampler.get1D()), Bits(layeredSampler.get1D())) << what << " draws";

            // The separate calls, from the same sampler state, on the
            // evaluator routes that make them (guiding, photons, caching).
            SamplerState directAgain = MakeSampler(seed);
            SubsurfaceProfile directSeparate = arrived;
            ExpectSameEvaluation(direct.EvaluateClosure(&c, wi, wo, directSeparate, &sg), layeredEvaluation,
                                 what + " (evaluation)");
            ExpectSameSample(direct.SampleClosure(directAgain, unused, wo, &c, &sg, directSeparate, false),
                             layeredSample, what + " (sample)");
            ExpectSameProfile(directSeparate, layeredProfile, what + " (sample)");
            if (::testing::Test::HasFailure()) return;
            sampled += layeredSample.pdf > 0.0f;
            evaluated += layeredEvaluation.pdf > 0.0f;
        }
        const int one = routes[static_cast<int>(SingleLobe::Diffuse)] + routes[static_cast<int>(SingleLobe::Specular)];
        switch (kind) {
        case Kind::Lambert:
        case Kind::OrenNayar:
            // All but the black closures (1.6 %) and the paths inside this
            // instance's interior (8.5 %).
            EXPECT_GT(routes[static_cast<int>(SingleLobe::Diffuse)], cases * 8 / 10) << Name(kind);
            EXPECT_EQ(routes[static_cast<int>(SingleLobe::Specular)], 0) << Name(kind);
            break;
        case Kind::Metal:
            EXPECT_GT(routes[static_cast<int>(SingleLobe::Specular)], cases * 8 / 10) << Name(kind);
            EXPECT_EQ(routes[static_cast<int>(SingleLobe::Diffuse)], 0) << Name(kind);
            break;
        default:
            // Random closures of every lobe are mostly several lobes (about
            // 16 % of them are one).
            EXPECT_GT(routes[static_cast<int>(SingleLobe::None)], cases * 7 / 10) << Name(kind);
            EXPECT_GT(one, 0) << Name(kind);
            break;
        }
        // The cases reach the lobes' work, not only their early exits.
        EXPECT_GT(sampled, cases / 3) << Name(kind);
        EXPECT_GT(evaluated, cases / 4) << Name(kind);
    }
}
