// The Markov-chain photon mapper's own rules:
// - the step arithmetic (fraction, the small step's offset and wrap, the
//   size adaptation) as one table, and the sizes it refuses;
// - its gather as one table: an empty tree, range 0, coincident photons
//   counted by multiplicity, the shrinking radius, a NaN second colour, a
//   tangential photon, all divided by chains x tracing dispatches;
// - through the separable integrator's seam on a mirror caustic: pass 0
//   counts no large step and deposits every chain's bootstrapped photon;
//   after a step, a chain that did not move holds its photon bit for bit
//   and deposited it again, and every chain's size is the adapted one;
// - where nothing is acceptable the sizes follow the adaptation of a
//   chain that never accepts.

#include "Integrator/Integrator.h"
#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/ChainMapperScene.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGather.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonTreeBuilder.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Integrator/Internal/Support/RenderAgreement.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ShadingMath.h"
#include "Scene/Geometry.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using test::MegaKernelRender;
using Mapper = MCMCPhotonMapper;

constexpr Mapper::Sizes kSmall{4096u, 4u, 1u << 14, 1u};

TEST(MCMCPhotonMapper, StepArithmetic) {
    // accepted / taken, 1 before any large step.
    EXPECT_EQ(Mapper::AcceptedFraction(0u, 0u), 1.0f);
    EXPECT_EQ(Mapper::AcceptedFraction(10u, 0u), 0.0f);
    EXPECT_FLOAT_EQ(Mapper::AcceptedFraction(100u, 25u), 0.25f);

    struct Step {
        float a, b, s, delta;
    };
    // The sign from a, the size b^(1/s + 1).
    for (const Step &c : {Step{0.75f, 0.5f, 1.0f, 0.25f}, Step{0.25f, 0.5f, 1.0f, -0.25f},
                          Step{0.5f, 0.5f, 0.5f, 0.125f}, Step{0.9f, 0.5f, 1e-5f, 0.0f}, Step{0.9f, 0.0f, 1.0f, 0.0f}})
        EXPECT_NEAR(Mapper::SmallStepDelta(c.a, c.b, c.s), c.delta, 1e-7f) << c.a << " " << c.b << " " << c.s;
    // Moves stay below 1 and wrap around.
    EXPECT_LT(std::abs(Mapper::SmallStepDelta(0.9f, 0x1.fffffep-1f, 100.0f)), 1.0f);
    EXPECT_NEAR(Mapper::WrapDimension(0.95f + 0.1f), 0.05f, 1e-6f);
    EXPECT_NEAR(Mapper::WrapDimension(0.05f - 0.1f), 0.95f, 1e-6f);
    EXPECT_LT(Mapper::WrapDimension(-1e-9f), 1.0f);

    struct Adapt {
        float s;
        uint32_t accepted, pass;
        float expected;
    };
    // n = pass + 1; s + (accepted / n - 0.234) / n, not below 1e-5.
    for (const Adapt &c : {Adapt{1.0f, 0u, 1u, 1.0f - 0.117f}, Adapt{1.0f, 2u, 1u, 1.0f + 0.383f},
                           Adapt{0.5f, 0u, 9u, 0.5f - 0.0234f}, Adapt{0.5f, 10u, 9u, 0.5f + 0.0766f},
                           Adapt{0.01f, 0u, 1u, 1e-5f}, Adapt{1e-5f, 0u, 100u, 1e-5f}})
        EXPECT_NEAR(Mapper::AdaptedMutationSize(c.s, c.accepted, c.pass), c.expected, 1e-6f)
            << c.s << " " << c.accepted << " " << c.pass;
}

TEST(MCMCPhotonMapper, RefusesSizesThatCannotHoldAPass) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    for (const Mapper::Sizes &s : {Mapper::Sizes{0u, 4u, 16u, 32u}, Mapper::Sizes{16u, 0u, 16u, 32u},
                                   Mapper::Sizes{16u, 4u, 0u, 32u}, Mapper::Sizes{16u, 4u, 16u, 0u},
                                   Mapper::Sizes{32769u, 4u, 16u, 32u}})
        EXPECT_EQ(Mapper::Create(device, s), nullptr) << s.chains << " " << s.tracingDispatches;
    // The default: 32,768 chains of 32 steps fill the photon map.
    const Mapper made{device};
    EXPECT_EQ(made.PhotonsPerPass(), kPhotonCapacity);
    EXPECT_TRUE(made.UsesCustomNormalization());
    EXPECT_EQ(made.PrimarySamples().size(), size_t{32768u} * Mapper::kChainFloats);
}

// A BSDF of fixed value, whatever the directions.
class FixedBSDF final : public bsdf::BSDF {
public:
    SurfaceEvaluation value;
    SurfaceSample SampleClosure(SamplerState &, SamplerState &, const float3 &, const SurfaceClosure *,
                                const ShaderGlobals *, SubsurfaceProfile &, bool) const override {
        return {};
    }
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                      const SubsurfaceProfile &, const ShaderGlobals *) const override {
        return value;
    }
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

TEST(MCMCPhotonMapper, GatherTable) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    PhotonKdTreeBuilder builder;
    builder.CompileShaders(device);
    // 64 chains of 4 steps: the estimate divides by 256 photons.
    const std::unique_ptr<Mapper> mapper = Mapper::Create(device, Mapper::Sizes{64u, 1u, 16u, 4u});
    ASSERT_NE(mapper, nullptr);
    DeviceResource resource;
    const auto bsdf = std::make_shared<FixedBSDF>();
    resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
    resource.shading.bsdfs->emplace(bsdf);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    ShaderGlobals sg{};
    sg.geometricNormal = sg.normal = float3{0.0f, 0.0f, 1.0f};
    sg.rayDirection = float3{0.0f, 0.0f, -1.0f};
    SurfaceClosure closure{};
    closure.normal = sg.normal;
    const float3 q = kernel_math::offset_ray(sg.position, sg.geometricNormal);
    const float3 up{0.0f, 0.0f, 1.0f}, side{1.0f, 0.0f, 0.0f};
    constexpr float kPi = 3.14159265f, kR = 1.0f / 200.0f;

    struct Case {
        std::string name;
        std::vector<float> offsets; // along x from the query point
        float3 dir;
        uint32_t range, count;
        float glossy;     // the second colour (event 1)
        float radius2;    // expected
        float weightSum;  // expected sum of w x multiplicity over the photons, x c
    };
    const float r2 = kR * kR;
    const float shrunk = 0.003f * 0.003f;
    const float w3 = GatherKernelWeight(0.0f, shrunk) + GatherKernelWeight(1e-6f, shrunk) +
                     GatherKernelWeight(4e-6f, shrunk);
    const std::vector<Case> cases{
        {"empty tree", {0.0f}, up, 200u, 0u, 0.0f, r2, 0.0f},
        {"range 0 is range 1", {}, up, 0u, 0u, 0.0f, 1.0f, 0.0f},
        {"one photon", {0.0f}, up, 200u, 1u, 0.0f, r2, 3.0f},
        {"two coincident photons", {0.001f, 0.001f}, up, 200u, 2u, 0.0f, r2, 2.0f * GatherKernelWeight(1e-6f, r2)},
        // Five at one point keep the radius: one candidate seen five times.
        {"five coincident photons", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, up, 200u, 5u, 0.0f, r2, 15.0f},
        {"the fourth sets the radius", {0.0f, 0.001f, 0.002f, 0.003f, 0.004f}, up, 200u, 5u, 0.0f, shrunk, w3},
        {"NaN second colour dropped", {0.0f}, up, 200u, 1u, nan, r2, 3.0f},
        {"finite second colour added", {0.0f}, up, 200u, 1u, 0.1f, r2, 3.0f * 2.0f},
        {"tangential photon stays finite", {0.0f}, side, 200u, 1u, 0.0f, r2, 3.0f * 1e4f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < c.offsets.size(); ++i) {
            const float3 at = q + float3{c.offsets[i], 0.0f, 0.0f};
            mapper->Photons().Write(i, Photon{float3{1.0f}, c.dir, at, at, 1.0f, 0u});
            const_cast<compute::Buffer<PhotonTreeNode> &>(mapper->TreeNodes()).write(i, PhotonTreeNode::Of(at, i));
        }
        builder.GPUBuildTreeInPlace(stream, const_cast<compute::Buffer<PhotonTreeNode> &>(mapper->TreeNodes()),
                                    static_cast<uint32_t>(c.offsets.size()));
        stream.synchronize();
        bsdf->value = SurfaceEvaluation{};
        bsdf->value.diffuse_value = float3{0.1f};
        bsdf->value.glossy_value = float3{c.glossy};
        bsdf->value.glossy_event = 1u;
        float radius2 = 0.0f;
        const float3 l = mapper->EvaluateRadiance(c.range, &resource, c.count, 1u, 0u, closure, sg, radius2);
        EXPECT_NEAR(radius2, c.radius2, 1e-6f * c.radius2);
        const float expected = 0.1f * c.weightSum / (256.0f * kPi * c.radius2);
        ASSERT_TRUE(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z));
        EXPECT_NEAR(l.x, expected, 1e-4f * expected + 1e-12f);
        EXPECT_EQ(l.x, l.z);
    }
}

Mapper *InstallMapper(std::unique_ptr<MegaKernelRender> &r, const Mapper::Sizes &sizes) {
    return test::InstallChainMapper<Mapper>(r, sizes);
}

// The three components only: a float3 is padded to 16 bytes, and the
// padding's bytes are whatever the last copy left there.
bool SameBits(const float3 &a, const float3 &b) { return std::memcmp(&a.x, &b.x, 3 * sizeof(float)) == 0; }
bool SameBits(const Photon &a, const Photon &b) {
    return SameBits(a.radiance, b.radiance) && SameBits(a.pos, b.pos) && SameBits(a.dir, b.dir);
}

TEST(MCMCPhotonMapper, StepsKeepOrRestoreEveryChain) {
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = InstallMapper(r, kSmall);
    ASSERT_NE(mapper, nullptr);
    test::BuildChainFloor(*r, true);
    ASSERT_TRUE(r->Render(24, 24, 1));
    const uint32_t chains = kSmall.chains;
    // Pass 0 retraces the bootstrapped paths: every chain deposits, no
    // large step is counted, nothing adapts.
    ASSERT_GT(mapper->CandidateCount(), 0u);
    EXPECT_EQ(mapper->Counters().data()[1], 0u);
    EXPECT_EQ(mapper->Counters().data()[2], 0u);
    EXPECT_EQ(mapper->PhotonCount(), chains);
    for (uint32_t t = 0; t < chains; ++t) {
        ASSERT_EQ(mapper->MutationCounts().data()[t], 0u) << t;
        ASSERT_EQ(mapper->MutationSizes().data()[t], 1.0f) << t;
    }
    const std::vector<float> before(mapper->PrimarySamples().data(),
                                    mapper->PrimarySamples().data() + mapper->PrimarySamples().size());
    std::vector<Photon> held(chains);
    for (uint32_t t = 0; t < chains; ++t) held[t] = mapper->ChainPhoton(t);

    ASSERT_TRUE(r->core->Sample(2, 3)); // one more emission: pass 1
    EXPECT_EQ(mapper->Counters().data()[1], chains);
    EXPECT_EQ(mapper->EmitPassIndex(), 2u) << "frame 2 continues the chains";
    const uint32_t largeAccepted = mapper->Counters().data()[2];
    EXPECT_GT(largeAccepted, 0u);
    EXPECT_EQ(mapper->PhotonCount(), chains);
    const uint32_t stored = std::min(mapper->PhotonCount(), chains);
    uint32_t stayed = 0, smallAccepted = 0, keptSize = 0;
    for (uint32_t t = 0; t < chains; ++t) {
        const float *now = mapper->PrimarySamples().data() + size_t{t} * Mapper::kChainFloats;
        const float *was = before.data() + size_t{t} * Mapper::kChainFloats;
        const uint32_t cnt = mapper->MutationCounts().data()[t];
        const float s = mapper->MutationSizes().data()[t];
        ASSERT_LE(cnt, 1u);
        smallAccepted += cnt;
        if (s == 1.0f) {
            // The large step was accepted: no small step, no adaptation.
            ++keptSize;
            ASSERT_EQ(cnt, 0u);
        } else {
            ASSERT_EQ(s, Mapper::AdaptedMutationSize(1.0f, cnt, 1u)) << t;
        }
        if (std::memcmp(now, was, Mapper::kDimensions * sizeof(float)) != 0) continue;
        // Rejected twice: the chain and its photon stay bit for bit, and
        // the photon is in the map again.
        ++stayed;
        ASSERT_EQ(cnt, 0u);
        ASSERT_TRUE(SameBits(mapper->ChainPhoton(t), held[t])) << t;
        bool deposited = false;
        for (uint32_t i = 0; i < stored && !deposited; ++i)
            deposited = SameBits(mapper->Photons().Read(mapper->TreeNodes().data()[i].PhotonIndex()), held[t]);
        ASSERT_TRUE(deposited) << t;
    }
    EXPECT_EQ(keptSize, largeAccepted);
    EXPECT_GT(stayed, 0u);
    EXPECT_GT(smallAccepted, 0u);
    EXPECT_EQ(stayed + smallAccepted + largeAccepted, chains);
}

TEST(MCMCPhotonMapper, SizesShrinkWhileNothingIsAccepted) {
    std::unique_ptr<MegaKernelRender> r;
    Mapper::Sizes sizes = kSmall;
    sizes.tracingDispatches = 8u;
    Mapper *mapper = InstallMapper(r, sizes);
    ASSERT_NE(mapper, nullptr);
    test::BuildChainFloor(*r, false); // no caster: no path is acceptable
    ASSERT_TRUE(r->Render(16, 16, 1));
    EXPECT_EQ(mapper->CandidateCount(), 0u);
    EXPECT_EQ(mapper->PhotonCount(), 0u) << "a chain without an accepted photon re-deposits nothing";
    EXPECT_EQ(mapper->Counters().data()[1], 7u * sizes.chains);
    EXPECT_EQ(mapper->EmitPassIndex(), 8u) << "frame 0 takes passes 0 to 7";
    EXPECT_EQ(mapper->Counters().data()[2], 0u);
    float s = 1.0f;
    for (uint32_t pass = 1; pass < 8u; ++pass) s = Mapper::AdaptedMutationSize(s, 0u, pass);
    EXPECT_LT(s, 0.7f);
    for (uint32_t t = 0; t < sizes.chains; ++t) {
        ASSERT_EQ(mapper->MutationCounts().data()[t], 0u) << t;
        ASSERT_EQ(mapper->MutationSizes().data()[t], s) << t;
    }
    // Only the floor's own light: the scene renders without photons.
    EXPECT_TRUE(std::isfinite(MegaKernelRender::Mean(r->Download("beauty")).x));
}

// The floor's light comes only through the mirror, so the photons carry
// all of it: after 2 and after 8 passes the image shows the light the
// default mapper shows (the chains' photons rescaled by their fraction).
TEST(MCMCPhotonMapper, ImagesAfterTwoAndEightPassesShowTheDefaultMappersLight) {
    // Its bounds hold at this many chains only (430 s under the
    // sanitizers); the chains' steps run there in the tests above.
    if (test::PathDivisor() > 1) GTEST_SKIP() << "needs the full path budget";
    constexpr uint32_t side = 32;
    const double reference = test::DefaultMapperChainFloorMean(side);
    ASSERT_GT(reference, 0.01);
    std::unique_ptr<MegaKernelRender> r;
    Mapper *mapper = InstallMapper(r, Mapper::Sizes{8192u, 64u, 1u << 20, 8u});
    ASSERT_NE(mapper, nullptr);
    test::BuildChainFloor(*r, true);
    ASSERT_TRUE(r->Render(side, side, 2, {"caustics"}));
    const double two = MegaKernelRender::Mean(r->Download("beauty")).x;
    ASSERT_TRUE(r->core->Sample(6, 8));
    const double eight = MegaKernelRender::Mean(r->Download("beauty")).x;
    // The chains leave out photons that land just outside the frame, which
    // light its border through the gather radius, and the photons are
    // clock-seeded. Over 36 runs the image after 2 passes lay 5.4 % below
    // the reference with a seed-to-seed spread of 3.1 % (from -11.9 % to
    // +2.5 %), after 8 passes 5.6 % below with a spread of 1.7 % (-8.3 % to
    // -1.1 %), and the two differed by 0.2 % with a spread of 3.0 %. Each
    // bound is that offset plus Student's t (35 degrees of freedom, a
    // false-failure rate of 1e-6) times the spread; a mapper that lost a
    // fifth of the light after 8 passes would fail.
    const double t = test::StudentCritical(1e-6, 35.0);
    EXPECT_NEAR(two, reference, (0.054 + t * 0.031) * reference);
    EXPECT_NEAR(eight, reference, (0.056 + t * 0.017) * reference);
    EXPECT_NEAR(two, eight, (0.002 + t * 0.030) * eight);
    // "caustics" holds the rescaled photon part: the whole image here.
    EXPECT_NEAR(MegaKernelRender::Mean(r->Download("caustics")).x, eight, 0.02 * eight);
    std::printf("reference %.4f, after 2 passes %.4f, after 8 %.4f\n", reference, two, eight);
}

} // namespace
} // namespace orvane
