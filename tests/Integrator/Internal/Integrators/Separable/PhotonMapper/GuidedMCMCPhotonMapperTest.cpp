// The guided Markov-chain photon mapper's own rules, through the
// separable integrator's factory seam on small sizes:
// - the step arithmetic (acceptance fraction, wrapping, the small step's
//   offset) as one table, and the sizes it refuses;
// - the bootstrap on a mirror caustic: acceptable candidates are found and
//   stored as (thread << 8, iteration), and every chain starts with equal
//   halves in [0, 1);
// - the images show the light the default mapper shows, and 2 + 6 passes
//   show what 8 passes in one call show;
// - without lights the scene renders and nothing is deposited;
// - where no path is acceptable (no caster) the chains seed from fresh
//   numbers, deposit nothing, and every rejected step leaves the chain bit
//   for bit where it was;
// - Compile keeps the casters' scene Gaussians in world units: the
//   kd-ordered list, then every instance's fit again (receivers add none),
//   never more than the store holds.

#include "Integrator/Integrator.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/CasterCubes.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/ChainMapperScene.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Geometry.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using test::MegaKernelRender;
using Mapper = GuidedMCMCPhotonMapper;

constexpr Mapper::Sizes kSmall{4096u, 4u, 1u << 14};

TEST(GuidedMCMCPhotonMapper, StepArithmetic) {
    struct Fraction {
        uint32_t taken, accepted;
        float f;
    };
    // Counters count in units of 64; under 64 large steps the bootstrap's
    // fraction (here 250 of 1000 paths) stands in, and without it nothing
    // rescales.
    for (const Fraction &c : {Fraction{0, 0, 0.25f}, Fraction{63, 10, 0.25f}, Fraction{64, 0, 0.0f},
                              Fraction{128, 64, 0.5f}, Fraction{191, 127, 0.5f}, Fraction{640, 64, 0.1f}}) {
        EXPECT_FLOAT_EQ(Mapper::AcceptedFraction(c.taken, c.accepted, 250u, 1000u), c.f) << c.taken << ", " << c.accepted;
        if (c.taken < 64u) {
            EXPECT_EQ(Mapper::AcceptedFraction(c.taken, c.accepted), 1.0f);
        }
    }

    struct Wrap {
        float v, expected;
    };
    for (const Wrap &c : {Wrap{0.9999f + 0.0002f, 0.0001f}, Wrap{0.0001f - 0.0002f, 0.9999f}, Wrap{0.25f, 0.25f},
                          Wrap{1.0f, 0.0f}}) {
        const float w = Mapper::WrapDimension(c.v);
        EXPECT_NEAR(w, c.expected, 2e-7f) << c.v;
        EXPECT_LT(w, 1.0f);
    }
    // A tiny negative value would round to exactly 1.
    EXPECT_LT(Mapper::WrapDimension(-1e-9f), 1.0f);

    // The offset is 0.001 sqrt(-2 ln(1 - a)) cos(2 pi b): finite for every a
    // the generator gives, 0 at a = 0.
    EXPECT_EQ(Mapper::SmallStepOffset(0.0f, 0.3f), 0.0f);
    EXPECT_NEAR(Mapper::SmallStepOffset(1.0f - std::exp(-0.5f), 0.0f), 0.001f, 1e-8f);
    EXPECT_TRUE(std::isfinite(Mapper::SmallStepOffset(0x1.fffffep-1f, 0.0f)));
}

TEST(GuidedMCMCPhotonMapper, RefusesSizesThatCannotHoldAPass) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    for (const Mapper::Sizes &s : {Mapper::Sizes{0u, 4u, 16u}, Mapper::Sizes{16u, 0u, 16u},
                                   Mapper::Sizes{16u, 4u, 0u}, Mapper::Sizes{kPhotonCapacity + 1u, 4u, 16u}})
        EXPECT_EQ(Mapper::Create(device, s), nullptr) << s.chains << " " << s.bootstrapDispatches;
    const std::unique_ptr<Mapper> made = Mapper::Create(device, kSmall);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->PhotonsPerPass(), kSmall.chains);
    EXPECT_TRUE(made->UsesCustomNormalization());
    EXPECT_EQ(made->PrimarySamples().size(), size_t{kSmall.chains} * Mapper::kChainFloats);
}

Mapper *InstallMapper(std::unique_ptr<MegaKernelRender> &r) { return test::InstallChainMapper<Mapper>(r, kSmall); }

std::vector<float> Copy(const compute::Buffer<float> &b) { return std::vector<float>(b.data(), b.data() + b.size()); }

TEST(GuidedMCMCPhotonMapper, BootstrapSeedsEveryChainFromAnAcceptablePath) {
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = InstallMapper(r);
    ASSERT_NE(mapper, nullptr);
    test::BuildChainFloor(*r, true);
    ASSERT_TRUE(r->Render(24, 24, 1));
    const uint32_t found = mapper->CandidateCount();
    // The light leaves the rect upward into the mirror and comes down onto
    // the floor, partly in view (about 7 % of the paths).
    EXPECT_GT(found, kSmall.chains * kSmall.bootstrapDispatches / 32u);
    EXPECT_LT(found, kSmall.chains * kSmall.bootstrapDispatches / 4u);
    EXPECT_EQ(mapper->Counters().data()[0], found);
    for (uint32_t k = 0; k < std::min(found, kSmall.candidateCapacity); ++k) {
        const compute::uint2 c = mapper->Candidates().data()[k];
        ASSERT_EQ(c.x & 255u, 0u) << k;
        ASSERT_LT(c.x >> 8u, kSmall.chains) << k;
        ASSERT_LT(c.y, kSmall.bootstrapDispatches) << k;
    }
    // Seeded chains have equal halves, and pass 0 deposited every chain's
    // path again.
    EXPECT_EQ(mapper->PhotonCount(), kSmall.chains);
    const float *chains = mapper->PrimarySamples().data();
    for (uint32_t t = 0; t < kSmall.chains; t += 97u)
        for (uint32_t d = 0; d < Mapper::kDimensions; ++d) {
            const float v = chains[t * Mapper::kChainFloats + d];
            ASSERT_GE(v, 0.0f);
            ASSERT_LT(v, 1.0f);
            ASSERT_EQ(v, chains[t * Mapper::kChainFloats + Mapper::kDimensions + d]) << t << " " << d;
        }

    // Every later pass deposits one photon per chain and counts its large
    // steps.
    ASSERT_TRUE(r->core->Sample(2, 3));
    EXPECT_EQ(mapper->Counters().data()[1], kSmall.chains);
    EXPECT_GT(mapper->Counters().data()[2], 0u);
    EXPECT_LE(mapper->Counters().data()[2], kSmall.chains);
    EXPECT_EQ(mapper->PhotonCount(), kSmall.chains);
}

// The floor's light comes only through the mirror, so the photons carry
// all of it: after 24 passes the image shows the light the default mapper
// shows, and the first gather (still under the bootstrap's fraction) is of
// its order, with or without "caustics" registered; "caustics" holds the
// rescaled photon part, which is the whole image here.
TEST(GuidedMCMCPhotonMapper, ImagesShowTheDefaultMappersLight) {
    // A million chains a pass cannot be divided without leaving the bounds
    // (820 s under the sanitizers); the chains' passes run there in the
    // tests below.
    if (test::PathDivisor() > 1) GTEST_SKIP() << "needs the full path budget";
    constexpr uint32_t side = 32;
    const double reference = test::DefaultMapperChainFloorMean(side);
    ASSERT_GT(reference, 0.01);
    for (bool caustics : {false, true}) {
        SCOPED_TRACE(caustics ? "with caustics" : "beauty only");
        std::unique_ptr<MegaKernelRender> r;
        // Enough bootstrap paths that few chains share a candidate (for
        // many sharing ones, ChainsSharingACandidateKeepTheirLight).
        Mapper::Sizes sizes{1u << 16, 64u, 1u << 20};
        Mapper *mapper = test::InstallChainMapper<Mapper>(r, sizes);
        ASSERT_NE(mapper, nullptr);
        test::BuildChainFloor(*r, true);
        std::vector<std::string> aovs;
        if (caustics) aovs.push_back("caustics");
        ASSERT_TRUE(r->Render(side, side, 2, aovs));
        const double two = MegaKernelRender::Mean(r->Download("beauty")).x;
        ASSERT_TRUE(r->core->Sample(22, 24));
        const double many = MegaKernelRender::Mean(r->Download("beauty")).x;
        // The first gather is rescaled by the bootstrap's fraction, not
        // left unscaled (1 / f, about 14 times too bright here).
        EXPECT_NEAR(two, reference, 0.2 * reference);
        // The chains leave out photons that land just outside the frame,
        // which light its border through the gather radius (a few %).
        EXPECT_NEAR(many, reference, 0.1 * reference);
        std::printf("reference %.4f, after 2 passes %.4f, after 24 %.4f\n", reference, two, many);
        if (caustics) {
            EXPECT_NEAR(MegaKernelRender::Mean(r->Download("caustics")).x, many, 0.02 * many);
        }
    }
}

// Chains seeded from one bootstrap candidate deposit the same photon, and
// keep doing so while they reject their steps: the gather counts every
// photon at the same point, also where they sit at its search radius.
// With about a dozen chains per candidate the first gathers still show
// the default mapper's light.
TEST(GuidedMCMCPhotonMapper, ChainsSharingACandidateKeepTheirLight) {
    constexpr uint32_t side = 32;
    const double reference = test::DefaultMapperChainFloorMean(side);
    ASSERT_GT(reference, 0.0) << "the default mapper rendered";
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = test::InstallChainMapper<Mapper>(r, Mapper::Sizes{1u << 16, 1u, 1u << 20});
    ASSERT_NE(mapper, nullptr);
    test::BuildChainFloor(*r, true);
    ASSERT_TRUE(r->Render(side, side, 2));
    const double two = MegaKernelRender::Mean(r->Download("beauty")).x;
    EXPECT_LT(mapper->CandidateCount() * 8u, 1u << 16) << "more than 8 chains per candidate";
    EXPECT_GT(mapper->CandidateCount() * 24u, 1u << 16) << "fewer than 24 chains per candidate";
    ASSERT_TRUE(r->core->Sample(6, 8));
    const double eight = MegaKernelRender::Mean(r->Download("beauty")).x;
    std::printf("reference %.4f, after 2 passes %.4f, after 8 %.4f (%u candidates)\n", reference, two, eight,
                mapper->CandidateCount());
    // From seed to seed the image after 2 passes lies within about 25 % of
    // the reference (0.0225 to 0.0353 over 28 runs against 0.0283) and after
    // 8 within 10 %; chains that lost their shared candidate's light would
    // fall far below both.
    EXPECT_NEAR(two, reference, 0.35 * reference);
    EXPECT_NEAR(eight, reference, 0.15 * reference);
}

// The normalisation keeps the images sums: 2 passes and then 6 more give
// the image (and "caustics") that 8 passes in one call give, as a whole
// and block by block, within the noise of two renders of the test (each
// takes a seed of its own).
TEST(GuidedMCMCPhotonMapper, PassesInTwoCallsEqualThemInOne) {
    constexpr uint32_t side = 32, block = 16;
    const Mapper::Sizes sizes{1u << 17, 16u, 1u << 20};
    std::vector<std::vector<compute::float4>> beauty, caustics;
    for (bool split : {false, true}) {
        std::unique_ptr<MegaKernelRender> r;
        Mapper *mapper = test::InstallChainMapper<Mapper>(r, sizes);
        ASSERT_NE(mapper, nullptr);
        test::BuildChainFloor(*r, true);
        if (split) {
            ASSERT_TRUE(r->Render(side, side, 2, {"caustics"}));
            ASSERT_TRUE(r->core->Sample(6, 8));
        } else {
            ASSERT_TRUE(r->Render(side, side, 8, {"caustics"}));
        }
        beauty.push_back(r->Download("beauty"));
        caustics.push_back(r->Download("caustics"));
    }
    const auto blockMean = [&](const std::vector<compute::float4> &image, uint32_t bx, uint32_t by) {
        double sum = 0.0;
        for (uint32_t y = by; y < by + block; ++y)
            for (uint32_t x = bx; x < bx + block; ++x) sum += image[y * side + x].x;
        return sum / static_cast<double>(block * block);
    };
    const double whole = MegaKernelRender::Mean(beauty[0]).x;
    ASSERT_GT(whole, 0.01);
    // Two runs differ by about 3 % of the mean here; a normalisation that
    // lost or repeated the first call's share would be off by a quarter or
    // more.
    EXPECT_NEAR(MegaKernelRender::Mean(beauty[1]).x, whole, 0.1 * whole);
    EXPECT_NEAR(MegaKernelRender::Mean(caustics[1]).x, MegaKernelRender::Mean(caustics[0]).x, 0.1 * whole);
    EXPECT_NEAR(MegaKernelRender::Mean(caustics[0]).x, whole, 0.02 * whole) << "the photons are the whole image";
    double worst = 0.0;
    for (uint32_t by = 0; by < side; by += block)
        for (uint32_t bx = 0; bx < side; bx += block) {
            const double one = blockMean(beauty[0], bx, by), two = blockMean(beauty[1], bx, by);
            worst = std::max(worst, std::abs(two - one) / whole);
            EXPECT_NEAR(two, one, 0.15 * whole + 0.1 * one) << "block (" << bx << ", " << by << ")";
        }
    std::printf("image mean %.4f in one call, %.4f in two; worst block off by %.3f of the mean\n", whole,
                MegaKernelRender::Mean(beauty[1]).x, worst);
}

TEST(GuidedMCMCPhotonMapper, RendersWithoutLights) {
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = InstallMapper(r);
    ASSERT_NE(mapper, nullptr);
    r->AddMaterial("glow", test::SurfaceSpec{float3{0.5f}, float3{0.3f}});
    r->AddSquareZ("floor", 0.0f, 2.0f, float3{0.0f, 0.0f, 1.0f}, "glow", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r->SetCamera(float3{0.0f, 0.0f, 1.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(r->Render(16, 16, 4));
    EXPECT_EQ(mapper->CandidateCount(), 0u);
    EXPECT_EQ(mapper->PhotonCount(), 0u);
    // Only the floor's own emission is seen.
    EXPECT_NEAR(MegaKernelRender::Mean(r->Download("beauty")).x, 0.3f, 1e-4f);
}

TEST(GuidedMCMCPhotonMapper, RejectedStepsLeaveTheChainsWhereTheyWere) {
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = InstallMapper(r);
    ASSERT_NE(mapper, nullptr);
    test::BuildChainFloor(*r, false); // no caster: no path is acceptable
    ASSERT_TRUE(r->Render(16, 16, 1));
    EXPECT_EQ(mapper->CandidateCount(), 0u);
    EXPECT_EQ(mapper->PhotonCount(), 0u);
    const std::vector<float> seeded = Copy(mapper->PrimarySamples());
    // Fresh numbers: in [0, 1), not all alike.
    float lo = 1.0f, hi = 0.0f;
    for (float v : seeded) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.5f);

    ASSERT_TRUE(r->core->Sample(2, 3)); // one more emission: a large and a small step per chain
    EXPECT_EQ(mapper->Counters().data()[1], kSmall.chains);
    EXPECT_EQ(mapper->Counters().data()[2], 0u);
    EXPECT_EQ(mapper->PhotonCount(), 0u) << "a chain without an accepted photon re-deposits nothing";
    const std::vector<float> after = Copy(mapper->PrimarySamples());
    ASSERT_EQ(after.size(), seeded.size());
    EXPECT_EQ(std::memcmp(after.data(), seeded.data(), after.size() * sizeof(float)), 0);
}

TEST(GuidedMCMCPhotonMapper, KeepsItsCastersSceneGaussians) {
    const struct {
        uint32_t cubes, count;
    } cases[] = {
        // 8 per cube and 1 for the square, twice.
        {2u, 34u},
        // 65 cubes: 1,042 entries, cut to the store's 1,024.
        {65u, Mapper::kSceneGaussianCapacity},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cubes);
        std::unique_ptr<MegaKernelRender> r;
        Mapper *mapper = InstallMapper(r);
        ASSERT_NE(mapper, nullptr);
        test::AddCasterCubes(*r, c.cubes);
        ASSERT_TRUE(r->Render(8, 8, 1));
        ASSERT_EQ(mapper->SceneGaussianCount(), c.count);
        const compute::float4 *store = mapper->SceneGaussianStore().data();
        const uint32_t fitted = 8u * c.cubes + 1u;
        // Each instance-order entry is one of the kd-ordered ones, in world
        // units: the cubes' corners have radius 0.
        for (uint32_t i = fitted; i < c.count; ++i) {
            bool found = false;
            for (uint32_t k = 0; k < fitted && !found; ++k) found = length(store[k] - store[i]) < 1e-5f;
            ASSERT_TRUE(found) << i;
        }
        if (c.cubes == 2u) {
            uint32_t corners = 0;
            for (uint32_t i = 0; i < fitted; ++i) corners += store[i].w == 0.0f ? 1u : 0u;
            EXPECT_EQ(corners, 16u);
            const compute::float3 v = transform_point(test::CasterCubePlacement(1u), float3{0.5f, -0.5f, 0.5f});
            bool found = false;
            for (uint32_t i = 0; i < fitted && !found; ++i) found = length(store[i].xyz() - v) < 1e-5f;
            EXPECT_TRUE(found) << "a corner of the second cube in world units";
        }
    }
    // Without casters nothing is kept.
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = InstallMapper(r);
    test::BuildChainFloor(*r, false);
    ASSERT_TRUE(r->Render(8, 8, 1));
    EXPECT_EQ(mapper->SceneGaussianCount(), 0u);
}

} // namespace
} // namespace orvane
