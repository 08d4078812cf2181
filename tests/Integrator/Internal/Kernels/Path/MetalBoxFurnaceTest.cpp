// A closed box of white rough metal glowing with Le, seen through a narrow
// camera: every hit adds Le at the path's throughput, so `depth` hits show
// Le x (the sum over the hits of the throughput reaching each), which a lobe
// that conserves energy holds at depth x Le. Two methods agree: both
// integrators render the box, and a random walk on the CPU follows the same
// rays through the same box with the metal lobe alone (its sampler, value
// and density). They give the same mean, so the integrators add no energy
// to the lobe's, and the walk's mean is depth x Le to within its noise and
// the lobe's albedo table (0.3 per cent): the lobe neither creates nor loses
// light. (With fitted albedos in its multiple-scattering term the white
// metal returned up to 1 per cent more than it received at grazing views,
// which 20 bounces compounded to 1.5 per cent at roughness 0.3 and 3 per
// cent at 0.6.) Path regularisation is off: it roughens the lobe along the
// path, which the walk does not follow.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Integrator/Internal/BSDF/BSDFTestSupport.h"
#include "Integrator/Internal/BSDF/MicrofacetReflection.h"
#include "Support/PathBudget.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace orvane::test {
namespace {

using bsdf::testing::MeanEstimate;
using bsdf::testing::MeanFromSums;

// The walk inside the box [-1, 1]^3 of AddClosedBox from `origin` along
// `direction`: at each of `depth` hits the glow is added with the
// throughput, then the white metal lobe (reflectivity and edge tint 1, as
// the standard surface's metal layer makes them) samples the next direction
// in the frame of the wall's inward normal.
MeanEstimate WalkTheBox(const float3 &origin, const float3 &direction, float roughness, float glow, int depth, int paths,
                    uint32_t seed) {
    using namespace orvane::bsdf;
    std::mt19937 engine{ShiftedSeed(seed)};
    const auto uniform = [&] { return static_cast<float>(engine() >> 8) * (1.0f / 16777216.0f); };
    const float3 one{1.0f}, zero{0.0f};
    double sum = 0.0, sum2 = 0.0;
    for (int n = 0; n < paths; ++n) {
        float3 o = origin, d = compute::normalize(direction);
        double throughput = 1.0, radiance = 0.0;
        for (int k = 0; k < depth && throughput > 0.0; ++k) {
            // The wall that the ray leaves the box through.
            int axis = 0;
            float t = 1e30f;
            for (int a = 0; a < 3; ++a) {
                if (d[a] == 0.0f) continue;
                const float ta = ((d[a] > 0.0f ? 1.0f : -1.0f) - o[a]) / d[a];
                if (ta < t) {
                    t = ta;
                    axis = a;
                }
            }
            o = o + d * t;
            radiance += throughput * glow;
            float3 normal{0.0f};
            normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
            // A frame about the normal: the lobe is isotropic.
            float3 s{0.0f};
            s[(axis + 1) % 3] = 1.0f;
            const float3 b = compute::cross(normal, s);
            const auto local = [&](const float3 &w) {
                return float3{compute::dot(w, s), compute::dot(w, b), compute::dot(w, normal)};
            };
            const float3 wo = local(-d);
            float3 value;
            float pdf;
            const float3 wi = SampleMicrofacet(float2{uniform(), uniform()}, wo, roughness, one, zero, 1.5f, one, one,
                                               one, 0.0f, 0.0f, value, pdf);
            EvaluateMicrofacet(wi, wo, roughness, one, zero, 1.5f, one, one, one, 0.0f, 0.0f, value, pdf);
            if (!(pdf > 0.0f)) break;
            throughput *= static_cast<double>(value.x) * wi.z / pdf;
            d = compute::normalize(s * wi.x + b * wi.y + normal * wi.z);
            o[axis] = normal[axis] * -0.999999f; // keep the point inside
        }
        sum += radiance;
        sum2 += radiance * radiance;
    }
    return MeanFromSums(sum, sum2, paths);
}

struct BoxCase {
    float roughness;
    int depth;
};

class MetalBoxFurnace : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MetalBoxFurnace, TheIntegratorsShowWhatTheLobeReflects) {
    const BoxCase c = GetParam();
    const float glow = 0.05f;
    const float3 eye{0.1f, 0.05f, 0.0f}, forward{0.3f, 0.2f, 1.0f};
    const MeanEstimate walk = WalkTheBox(eye, forward, c.roughness, glow, c.depth, DividedSamples(1 << 18), 7u);
    const double full = c.depth * glow;
    const double walkBound = 4.0 * walk.standardError + 3e-3 * full;
    EXPECT_NEAR(walk.mean, full, walkBound) << "roughness " << c.roughness;
    ReportStatistic("walk_against_closed_form", std::abs(walk.mean - full), walkBound);
    for (const INTEGRATOR_TYPE type : {INTEGRATOR_MEGA_KERNEL, INTEGRATOR_WAVEFRONT}) {
        MegaKernelRender render{type};
        render.Settings().depth = c.depth;
        render.Settings().glossyFilter = 0.0f;
        render.AddMetal("metal", 1.0f, 1.0f, c.roughness, glow);
        render.AddClosedBox("metal");
        // A narrow film: every camera ray starts along `forward`.
        render.SetCamera(eye, forward, float3{0.0f, 1.0f, 0.0f}, 0.002f);
        // Both bounds take the noise from the estimates themselves, so a
        // divided budget widens them by what it loses.
        ASSERT_TRUE(render.Render(32, 32, static_cast<uint32_t>(DividedSamples(256))));
        const std::vector<float4> beauty = render.Download("beauty");
        double sum = 0.0, sum2 = 0.0;
        for (const float4 &p : beauty) {
            sum += p.x;
            sum2 += static_cast<double>(p.x) * p.x;
        }
        const double n = static_cast<double>(beauty.size());
        const double mean = sum / n;
        const double pixelError = std::sqrt(std::max(0.0, sum2 / n - mean * mean) / n);
        const double bound = 4.0 * std::hypot(pixelError, walk.standardError) + 2e-3 * walk.mean;
        EXPECT_NEAR(mean, walk.mean, bound)
            << "integrator " << type << ", roughness " << c.roughness << ", depth " << c.depth;
        ReportStatistic("render_against_walk integrator " + std::to_string(type), std::abs(mean - walk.mean), bound);
    }
}

INSTANTIATE_TEST_SUITE_P(Roughnesses, MetalBoxFurnace,
                         ::testing::Values(BoxCase{0.3f, 20}, BoxCase{0.6f, 20}));

} // namespace
} // namespace orvane::test
