// The "seed" setting: a render repeats bit for bit with the same seed, under
// every integrator (mega-kernel, wavefront, separable with each photon
// mapper, GI caching), at one thread and at several, the same picture
// whatever the thread count (no step sums or places work in the order
// threads finish); another seed renders another picture.
#include "Integrator/Internal/Integrators/AurenRT/GIRender.h"
#include "Integrator/Internal/Integrators/Separable/MirrorMaterial.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"
#include "Integrator/Internal/Integrators/Separable/SeparableIntegrator.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Tasks.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using Image = std::vector<float4>;

struct RenderSetup {
    const char *name;
    INTEGRATOR_TYPE integrator;
    SeparableIntegrator::PhotonMapperFactory mapper; // separable only; empty: the default (H2D)
    bool giCaching = false;
    // The image's side. GI caching's stages run on several threads only
    // past one 16 x 16 block, and its probes are claimed and trained by
    // many threads at once only in an image of many blocks.
    uint32_t side = 16;
    // The scene rendered; empty: BuildScene.
    std::function<void(MegaKernelRender &)> scene = {};
};

void BuildScene(MegaKernelRender &r);
void BuildSlattedLightsScene(MegaKernelRender &r);
void BuildGlassBallScene(MegaKernelRender &r);

const std::vector<RenderSetup> &RenderSetups() {
    static const std::vector<RenderSetup> setups = {
        {"mega-kernel", INTEGRATOR_MEGA_KERNEL, {}},
        {"wavefront", INTEGRATOR_WAVEFRONT, {}},
        // The photon mappers on the glass ball, each of the six.
        {"separable, H2D photons", INTEGRATOR_SEPARABLE,
         [](compute::Device &d) { return std::make_unique<H2DPhotonMapper>(d); }, false, 16, BuildGlassBallScene},
        {"separable, vMF photons", INTEGRATOR_SEPARABLE,
         [](compute::Device &d) { return std::make_unique<vmfPhotonMapper>(d); }, false, 16, BuildGlassBallScene},
        {"separable, Gaussian-guided photons", INTEGRATOR_SEPARABLE,
         [](compute::Device &d) { return std::make_unique<GuidedPhotonMapper>(d); }, false, 16, BuildGlassBallScene},
        // The Markov-chain mappers with fewer candidate slots than the
        // bootstrap finds acceptable paths, so that which paths they keep
        // must not depend on the threads either.
        {"separable, MCMC photons", INTEGRATOR_SEPARABLE,
         [](compute::Device &d) {
             const auto chains = static_cast<uint32_t>(DividedSamples(4096));
             return MCMCPhotonMapper::Create(d, MCMCPhotonMapper::Sizes{chains, 16u, chains / 16u + 1u, 16u});
         },
         false, 16, BuildGlassBallScene},
        {"separable, guided MCMC photons", INTEGRATOR_SEPARABLE,
         [](compute::Device &d) {
             const auto chains = static_cast<uint32_t>(DividedSamples(1 << 16));
             return GuidedMCMCPhotonMapper::Create(d, GuidedMCMCPhotonMapper::Sizes{chains, 8u, chains / 16u + 1u});
         },
         false, 16, BuildGlassBallScene},
        {"separable, OBB photons", INTEGRATOR_SEPARABLE,
         [](compute::Device &d) { return std::make_unique<OBBPhotonMapper>(d); }, false, 16, BuildGlassBallScene},
        {"GI caching", INTEGRATOR_MEGA_KERNEL, {}, true, 64},
        // The BVH-RIS light sampler's learned visibility, at an image of
        // several blocks: what a pass reads must not depend on what other
        // threads recorded in it.
        {"mega-kernel, BVH-RIS lights", INTEGRATOR_MEGA_KERNEL, {}, false, 64, BuildSlattedLightsScene},
        {"wavefront, BVH-RIS lights", INTEGRATOR_WAVEFRONT, {}, false, 64, BuildSlattedLightsScene},
    };
    return setups;
}

// A floor lit by a rect light, with a mirror that throws a caustic on it.
void BuildScene(MegaKernelRender &r) {
    r.Settings().depth = 4;
    AddFloorAndUprightMirror(r);
    r.AddRectLight("light", float3{0.0f, 0.0f, 2.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f,
                   1.0f, float3{4.0f});
    r.SetCamera(float3{0.0f, 0.0f, 3.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

// A floor under sixteen small rect lights, with slats between them that shade
// part of the floor from part of the lights: a tree of several leaves, and
// shadow rays whose outcomes the BVH-RIS sampler learns from.
void BuildSlattedLightsScene(MegaKernelRender &r) {
    r.Settings().depth = 3;
    r.Settings().lightSamplerType = LIGHT_SAMPLER_BVH_RIS;
    r.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    r.AddSquareZ("floor", 0.0f, 3.0f, float3{0.0f, 0.0f, 1.0f}, "grey");
    for (int i = 0; i < 3; ++i) {
        const float x = -1.2f + 1.2f * static_cast<float>(i);
        r.AddQuad("slat" + std::to_string(i),
                  {float3{x - 0.3f, -2.0f, 1.5f}, float3{x + 0.3f, -2.0f, 1.5f}, float3{x + 0.3f, 2.0f, 1.5f},
                   float3{x - 0.3f, 2.0f, 1.5f}},
                  float3{0.0f, 0.0f, -1.0f}, "grey");
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.AddRectLight("light" + std::to_string(4 * i + j),
                           float3{-1.5f + static_cast<float>(i), -1.5f + static_cast<float>(j), 2.5f},
                           float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.3f, 0.3f,
                           float3{2.0f + static_cast<float>((3 * i + j) % 4)});
    r.SetCamera(float3{0.0f, 0.0f, 1.2f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 2.0f);
}

// A glass ball over a floor lit from above by a rect light, the uniform
// light choice, seen from the side: the ball focuses the light's photons
// into a caustic on the floor under it, which fills the picture. The scene
// lies 16384 units from the origin, where floats are 2^-9 apart, so that
// many of the caustic's photons share their place with others: which of
// them a gather keeps, and the order in which it adds them, then follow
// the order the photons were stored in. (Near the origin every photon has
// a place of its own, and the four nearest and their order are the same
// in any store.)
void BuildGlassBallScene(MegaKernelRender &r) {
    const float3 o{16384.0f};
    r.Settings().depth = 6;
    r.Settings().lightSamplerType = LIGHT_SAMPLER_UNIFORM;
    r.Settings().setInt("photonsPerPass", DividedSamples(1 << 17));
    AddGlassBallOverFloor(r, o);
    r.AddRectLight("light", o + float3{0.0f, 0.0f, 2.5f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 0.3f,
                   0.3f, float3{20.0f});
    r.SetCamera(o + float3{0.9f, 0.0f, 0.6f}, float3{-0.9f, 0.0f, -0.6f}, float3{0.0f, 0.0f, 1.0f}, 0.2f);
}

// The beauty of 4 samples at the setup's size with the given seed and thread
// count.
Image Render(const RenderSetup &s, int seed, int threads) {
    compute::set_thread_limit(threads);
    if (s.mapper) SeparableIntegrator::OverridePhotonMapperFactory(s.mapper);
    std::unique_ptr<MegaKernelRender> r =
        s.giCaching ? std::make_unique<GIRender>() : std::make_unique<MegaKernelRender>(s.integrator);
    SeparableIntegrator::OverridePhotonMapperFactory({});
    r->Settings().setInt("seed", seed);
    // The default photons (2^20), fewer under the path divisor: a repeat is
    // bit for bit at any count.
    if (PathDivisor() > 1) r->Settings().setInt("photonsPerPass", DividedSamples(1 << 20));
    if (s.scene)
        s.scene(*r);
    else
        BuildScene(*r);
    Image image;
    if (r->Render(s.side, s.side, 4)) image = r->Download("beauty");
    r.reset();
    compute::set_thread_limit(0);
    return image;
}

bool SameBits(const Image &a, const Image &b) {
    return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

// One case per integrator and photon mapper, each in its own process.
class RenderSeed : public testing::TestWithParam<size_t> {
protected:
    const RenderSetup &Case() const { return RenderSetups()[GetParam()]; }
};

TEST_P(RenderSeed, OneThreadRepeatsBitForBitAndAnotherSeedDiffers) {
    const RenderSetup &s = Case();
    const Image first = Render(s, 7, 1), again = Render(s, 7, 1), other = Render(s, 8, 1);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(SameBits(first, again)) << "the same seed at one thread";
    EXPECT_FALSE(SameBits(first, other)) << "another seed";
}

TEST_P(RenderSeed, SeveralThreadsRepeatBitForBit) {
    const RenderSetup &s = Case();
    const Image four = Render(s, 7, 4), fourAgain = Render(s, 7, 4), two = Render(s, 7, 2), one = Render(s, 7, 1);
    ASSERT_FALSE(four.empty());
    EXPECT_TRUE(SameBits(four, fourAgain)) << "the same seed at four threads";
    EXPECT_TRUE(SameBits(four, two)) << "four threads or two";
    EXPECT_TRUE(SameBits(four, one)) << "four threads or one";
}

// The test harness's renders take seeds of the running test's own unless a
// test sets one: the first render of a test is the render of its name's
// first seed, bit for bit, and the next render, or the same render again,
// draws other numbers. The sweep's offset moves the seeds, and offset 0
// leaves a hand-set seed as it is.
TEST(RenderSeedOfTheTest, EachRenderOfATestTakesASeedOfItsOwn) {
    compute::set_thread_limit(1);
    const auto image = [](MegaKernelRender &r) {
        BuildScene(r);
        return r.Render(16, 16, 4) ? r.Download("beauty") : Image{};
    };
    MegaKernelRender first;
    const Image a = image(first);
    MegaKernelRender named;
    named.Settings().setInt("seed", static_cast<int>(TestSeed(CurrentTestName(), 0)));
    const Image b = image(named);
    MegaKernelRender next;
    const Image c = image(next);
    const Image again = first.Render(16, 16, 4) ? first.Download("beauty") : Image{};
    compute::set_thread_limit(0);
    EXPECT_TRUE(SameBits(a, b)) << "the test's first seed";
    EXPECT_FALSE(SameBits(a, c)) << "the test's next render";
    EXPECT_FALSE(SameBits(a, again)) << "a render rendered again";
    EXPECT_EQ(ShiftedSeed(7u, 0u), 7u);
    EXPECT_NE(ShiftedSeed(7u, 1u), ShiftedSeed(8u, 1u));
    EXPECT_NE(TestSeed("A.b", 0, 1u), TestSeed("A.b", 0, 0u));
    EXPECT_LE(TestSeed("A.b", 3, 5u), 0x7fffffffu) << "the setting's range";
}

INSTANTIATE_TEST_SUITE_P(Integrators, RenderSeed, testing::Range<size_t>(0, RenderSetups().size()), [](const auto &info) {
    std::string name = RenderSetups()[info.param].name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

} // namespace
} // namespace orvane::test
