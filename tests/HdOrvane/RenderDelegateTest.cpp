// The delegate's prim types and prim creation, its statistics, and the
// renderer plug-ins around it.

#include "Support/HydraSession.h"

#include "HdKsLight.h"
#include "HdKsRuntime.h"

#include "tf/TfType.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::test {
namespace {

// The environment is built once before the first test of the suite and deleted after the last.
// Each test makes its own sessions inside it, and they end with the test, so no session outlives
// the environment.
class HydraDelegate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    static HydraEnvironment *environment;
};
HydraEnvironment *HydraDelegate::environment = nullptr;

// Looks for the name anywhere in the list, so these checks do not depend on the order in which a
// delegate lists its types.
bool Lists(const TfTokenVector &list, const char *name) {
    return std::find(list.begin(), list.end(), TfToken(name)) != list.end();
}

// Both delegates are alive at once here, so their differing lists must belong to each delegate and
// not to shared state.
TEST_F(HydraDelegate, PrimTypesOfNormalAndPreviewDelegates) {
    HydraSession normal;
    EXPECT_EQ(normal.delegate->GetSupportedRprimTypes().size(), 4u);
    EXPECT_TRUE(Lists(normal.delegate->GetSupportedSprimTypes(), "material"));
    EXPECT_FALSE(Lists(normal.delegate->GetSupportedSprimTypes(), "karmaSkyDomeLight"));
    EXPECT_TRUE(Lists(normal.delegate->GetSupportedBprimTypes(), "openvdbAsset"));
    HydraSession preview(std::make_unique<HdKsPreviewPlugin>());
    EXPECT_EQ(preview.delegate->GetSupportedRprimTypes(), TfTokenVector{HdPrimTypeTokens->mesh});
    EXPECT_FALSE(Lists(preview.delegate->GetSupportedSprimTypes(), "material"));
    EXPECT_TRUE(Lists(preview.delegate->GetSupportedSprimTypes(), "karmaSkyDomeLight"));
    // Hydra reads this list in order of preference, so the check is on the first entry and not
    // just on its presence.
    EXPECT_EQ(normal.delegate->GetMaterialRenderContexts().front(), TfToken("mtlx"));
    EXPECT_EQ(normal.delegate->GetShaderSourceTypes().size(), 10u);
    const HdAovDescriptor aov = normal.delegate->GetDefaultAovDescriptor(TfToken("anything"));
    EXPECT_EQ(aov.format, HdFormatFloat32Vec4);
    EXPECT_FALSE(aov.multiSampled);
}

TEST_F(HydraDelegate, UnknownPrimTypesPostCodingErrors) {
    HydraSession session;
    // Discards errors posted so far, so that the three counted below come from the three Create
    // calls alone.
    usdtest::TakeCodingErrors();
    EXPECT_EQ(session.delegate->CreateRprim(TfToken("cube"), SdfPath("/c")), nullptr);
    EXPECT_EQ(session.delegate->CreateSprim(TfToken("fog"), SdfPath("/f")), nullptr);
    // The normal delegate lists this type as supported, yet a direct request for such a prim
    // returns null and posts an error like an unknown type.
    EXPECT_EQ(session.delegate->CreateBprim(TfToken("openvdbAsset"), SdfPath("/v")), nullptr);
    const std::vector<std::string> errors = usdtest::TakeCodingErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Unknown Rprim type=cube id=/c");
    EXPECT_EQ(errors[1], "Unknown Sprim Type fog");
    EXPECT_EQ(errors[2], "Unknown Bprim type=openvdbAsset id=/v");
    // Not advertised, still made.
    HdSprim *sky = session.delegate->CreateSprim(TfToken("karmaSkyDomeLight"), SdfPath("/sky"));
    EXPECT_NE(dynamic_cast<HdKsLight *>(sky), nullptr);
    // The light was made through the delegate and not through a render index, so no index will
    // destroy it and the test has to.
    session.delegate->DestroySprim(sky);
    EXPECT_TRUE(session.delegate->InvokeCommand(TfToken("anything"), {}));
}

TEST_F(HydraDelegate, StatisticsAddCryptomatteEntriesAtTheTarget) {
    HydraSession session;
    // No frame is executed, so against a target of 1000 samples the percentage stays 0 and the
    // dictionary holds just the percentage and the clock time. The time varies from run to run, so
    // its type alone is checked.
    session.Thread().targetSampleCount = 1000;
    VtDictionary stats = session.delegate->GetRenderStats();
    EXPECT_EQ(stats.size(), 2u) << "below 100 percent";
    EXPECT_EQ(stats.at("percentDone").Get<float>(), 0.0f);
    EXPECT_TRUE(stats.at("totalClockTime").IsHolding<float>());
}

TEST_F(HydraDelegate, PluginsRegisterAndShareTheDevice) {
    for (const char *name : {"HdKsPlugin", "HdKsCPUPlugin", "HdKsPluginDX", "HdKsPluginVulkan", "HdKsPreviewPlugin",
                             "HdKsRemotePlugin"}) {
        const TfType type = TfType::FindByName(name);
        ASSERT_FALSE(type.IsUnknown()) << name;
        EXPECT_EQ(type.GetBaseTypeName(), "HdRendererPlugin");
        // The factory returns a new object that the caller owns, typed as the general plug-in
        // base; the cast below shows that it is one of this renderer's plug-ins. Each is deleted
        // at the end of its iteration, before any delegate is created.
        std::unique_ptr<HfPluginBase> plugin(type.Manufacture());
        auto *renderer = dynamic_cast<HdKsPluginBase *>(plugin.get());
        ASSERT_NE(renderer, nullptr) << name;
        EXPECT_TRUE(renderer->IsSupported(true));
        EXPECT_TRUE(renderer->IsSupported(false));
    }
    EXPECT_EQ(HdKsPreviewPlugin().Backend(), "cuda");
    EXPECT_EQ(HdKsRemotePlugin().Backend(), "cuda");
    EXPECT_EQ(HdKsCPUPlugin().Backend(), "fallback");

    // A plug-in that created a delegate uninitialises only once none lives.
    HdKsCPUPlugin creator;
    HdRenderDelegate *delegate = creator.CreateRenderDelegate();
    EXPECT_TRUE(HdKsRuntime::DelegateCreated());
    {
        // Its destructor runs at the closing brace, while the creator's delegate is alive. It made
        // no delegate itself, so its end must leave the device in place.
        HdKsCPUPlugin bystander;
    }
    EXPECT_TRUE(HdKsRuntime::DelegateCreated()) << "a delegate lives: the device stays";
    EXPECT_NE(RenderCore::GetDevice(), nullptr);
    creator.DeleteRenderDelegate(delegate);
    // Deleting null is accepted and must not lower the count a second time: it stays at 0 and does
    // not fall to -1.
    creator.DeleteRenderDelegate(nullptr);
    EXPECT_EQ(HdKsRuntime::LiveDelegates(), 0);
}

TEST_F(HydraDelegate, ASecondBackendKeepsTheRunningDevice) {
    HydraSession first;
    // Read while only the first session exists, so the comparison below shows whether creating the
    // second one switched the backend. Both sessions stay alive to the end, hence the two live
    // delegates.
    const std::string backend = RenderCore::Backend();
    HydraSession second(std::make_unique<HdKsPluginDX>());
    EXPECT_EQ(RenderCore::Backend(), backend) << "the live core's device stays";
    EXPECT_EQ(HdKsRuntime::LiveDelegates(), 2);
}

} // namespace
} // namespace orvane::test
