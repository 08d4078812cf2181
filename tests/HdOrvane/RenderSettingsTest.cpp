// The delegate's render settings: what each key does to the core's settings,
// its configuration, the post-process graph and the render thread, and how
// values of unexpected types fall back.

#include "Support/HydraSession.h"

#include "HdKsRenderSettings.h"

#include "gf/GfVec3d.h"
#include "HUSD/HusdHuskTokens.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/PostProcessor.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The environment is made once before the suite's first test and deleted after its last, while the
// session is built anew for each test, so no setting carries over from one test to the next. Tests
// write through the delegate and read back from the core, the post-process graph or the render
// thread, which covers the whole path a key takes and not just the delegate's own copy.
class HydraSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new HydraEnvironment(); }
    static void TearDownTestSuite() { delete environment; }
    void Set(const std::string &key, const VtValue &value) { session.delegate->SetRenderSetting(TfToken(key), value); }
    // Returns a reference to the core's live settings, so a read after Set sees the new value
    // without fetching the interface again.
    RenderSettings &Settings() { return session.Core().GetRenderSettingInterface(); }

    static HydraEnvironment *environment;
    HydraSession session;
};
HydraEnvironment *HydraSettings::environment = nullptr;

// Applies one key per case to a new session and runs the case's predicate on the resulting
// settings. The C++ type of each literal is part of the case: VtValue(1) holds an int,
// VtValue(int64_t(1)) a 64-bit integer, VtValue(2.5) a double and VtValue(2.5f) a float.
TEST_F(HydraSettings, KeysReachTheCoreSettings) {
    struct Case {
        const char *key;
        VtValue value;
        // A predicate and not an expected value, because some settings are typed members and
        // others are entries looked up by name. Where an entry is looked up, the fallback is a
        // value that fails the check, so a missing entry cannot pass: linearCurve is read with
        // false when true is expected and with true when false is expected.
        std::function<bool(RenderSettings &)> holds;
        // Printed after the key when the case fails; left empty where the key says enough.
        const char *what;
    };
    // The float comparisons use ==, which works because the numbers chosen, such as 0.25, 0.75 and
    // 2.5, are exact in binary. The frame case gives 12 / 24 = 0.5 seconds.
    const std::vector<Case> cases{
        {"orvACEScg", VtValue(true), [](RenderSettings &s) { return s.useACEScg; }, "ACEScg from a bool"},
        {"orvACEScg", VtValue(int64_t(0)), [](RenderSettings &s) { return !s.useACEScg; }, "0 is off"},
        {"orvACEScg", VtValue(int64_t(3)), [](RenderSettings &s) { return s.useACEScg; }, "3 is on"},
        {"tracingDepth", VtValue(0), [](RenderSettings &s) { return s.depth == 1; }, "depth at least 1"},
        {"tracingDepth", VtValue(7), [](RenderSettings &s) { return s.depth == 7; }, "depth 7"},
        {"tracingDepth", VtValue(std::string("5")), [](RenderSettings &s) { return s.depth == 1; },
         "a string reads 0, then at least 1"},
        {"rtx:pathtracing:maxBounces", VtValue(int64_t(9)), [](RenderSettings &s) { return s.depth == 9; },
         "the rtx depth as a 64-bit integer"},
        {"dataFormat", VtValue(1), [](RenderSettings &s) { return s.dataFormat == 16; }, "1 is 16"},
        {"dataFormat", VtValue(2), [](RenderSettings &s) { return s.dataFormat == 32; }, "2 is 32"},
        {"dataFormat", VtValue(-5), [](RenderSettings &s) { return s.dataFormat == 32; }, "-5 is 32"},
        {"curveRepresentation", VtValue(1), [](RenderSettings &s) { return s.getBool("linearCurve", false); },
         "1 is linear"},
        {"curveRepresentation", VtValue(2), [](RenderSettings &s) { return !s.getBool("linearCurve", true); },
         "2 is not"},
        {"aoDistance", VtValue(2.5), [](RenderSettings &s) { return s.aoDistance == 2.5f; },
         "a double rounds to float"},
        {"aoDistance", VtValue(std::string("x")), [](RenderSettings &s) { return s.aoDistance == 0.0f; },
         "a string reads 0"},
        {"filterRadius", VtValue(2.0f), [](RenderSettings &s) { return s.filterSizeFloat == 2.0f; }, ""},
        {"filterType", VtValue(int64_t(2)), [](RenderSettings &s) { return s.filterType == 2; }, ""},
        {"filterType", VtValue(1.0f), [](RenderSettings &s) { return s.filterType == 0; }, "a float is 0"},
        {"directClamp", VtValue(4.0f), [](RenderSettings &s) { return s.directClamp == 4.0f; }, ""},
        {"indirectClamp", VtValue(3.0f), [](RenderSettings &s) { return s.indirectClamp == 3.0f; }, ""},
        {"shadowBias", VtValue(0.5f), [](RenderSettings &s) { return s.shadowBias == 0.5f; }, ""},
        {"filterGlossy", VtValue(0.25f), [](RenderSettings &s) { return s.glossyFilter == 0.25f; }, ""},
        {"resourceOptimization", VtValue(-3), [](RenderSettings &s) { return s.resourceOptimization == 0; },
         "at least 0"},
        {"photonResolution", VtValue(-7), [](RenderSettings &s) { return s.photonRange == -7; }, "no clamp"},
        {"usePhotonGuide", VtValue(false), [](RenderSettings &s) { return !s.photonUseGuide; }, ""},
        {"textureCompression", VtValue(true),
         [](RenderSettings &s) { return s.getBool("compression", false); }, ""},
        {"motionBlur", VtValue(1), [](RenderSettings &s) { return !s.getBool("motionBlur", true); },
         "an int is not a bool: false"},
        {"adaptiveSampling", VtValue(true),
         [](RenderSettings &s) { return s.getBool("adaptiveSampling", false); }, ""},
        {"originateCamera", VtValue(true),
         [](RenderSettings &s) { return s.getBool("originateCamera", false); }, ""},
        {"bloom", VtValue(true), [](RenderSettings &s) { return s.postProcess.bloom; }, ""},
        {"bloomIntensity", VtValue(0.75f), [](RenderSettings &s) { return s.postProcess.bloomIntensity == 0.75f; },
         ""},
        {"bloomScale", VtValue(1.5f), [](RenderSettings &s) { return s.postProcess.bloomScale == 1.5f; }, ""},
        {"bloomThreshold", VtValue(0.5f), [](RenderSettings &s) { return s.postProcess.bloomThreshold == 0.5f; },
         ""},
        {"houdini:frame", VtValue(12.0), [](RenderSettings &s) { return s.getFloat("time", 0.0f) == 0.5f; },
         "frames at 24 per second"},
        {"output_image_file_path", VtValue(std::string("a.exr")),
         [](RenderSettings &s) { return s.getString("output_image_file_path", "") == "a.exr"; }, ""},
        {"renderMode", VtValue(3), [](RenderSettings &s) { return s.depth == 3; }, "no effect"},
        {"rtx:other", VtValue(3), [](RenderSettings &s) { return s.depth == 3; }, "other rtx keys: none"},
    };
    for (const Case &c : cases) {
        // A session per case keeps cases independent. With a shared one, dataFormat -5 would find
        // the 32 left by the case before it and pass even if the key did nothing.
        HydraSession fresh;
        fresh.delegate->SetRenderSetting(TfToken(c.key), c.value);
        EXPECT_TRUE(c.holds(fresh.Core().GetRenderSettingInterface())) << c.key << ": " << c.what;
    }
    // Collects the coding errors that mistyped values in the table may have raised, so they do not
    // linger after this test.
    usdtest::TakeCodingErrors();
}

// The value is an exponent: 3 gives 2^3 = 8 and 7 gives 128. It is held between 0 and 16, so -1
// gives 2^0 = 1 and 20 gives 2^16 = 65536.
TEST_F(HydraSettings, SampleCountIsAPowerOfTwoOfAtLeastOne) {
    const std::vector<std::pair<VtValue, uint32_t>> cases{
        {VtValue(3), 8u}, {VtValue(20), 65536u}, {VtValue(-1), 1u}, {VtValue(int64_t(0)), 1u}, {VtValue(7), 128u}};
    for (const auto &[value, target] : cases) {
        Set("sampleCount", value);
        EXPECT_EQ(session.Thread().targetSampleCount.load(), target) << value.GetTypeName();
    }
    // Another type is read strictly: a coding error and exponent 0.
    usdtest::TakeCodingErrors();
    // Converted to an integer, 2.0 would give 2^2 = 4; the 1 expected below shows that it is not
    // converted.
    Set("sampleCount", VtValue(2.0f));
    EXPECT_EQ(session.Thread().targetSampleCount.load(), 1u);
    // The errors were taken just before the call, so this counts the ones raised by this single
    // value.
    EXPECT_EQ(usdtest::TakeCodingErrors().size(), 1u);
}

TEST_F(HydraSettings, MinimumSampleIsStoredAsUnsignedAndChangesTheHash) {
    const uint32_t before = Settings().hash();
    Set("minimumSample", VtValue(0));
    // The fallback 99 tells a missing entry from a stored one. The 0 that was set comes back
    // raised to 1.
    EXPECT_EQ(Settings().getUInt("minimumSample", 99u), 1u);
    EXPECT_NE(Settings().hash(), before) << "the preparation notices it";
}

// Two things are tracked apart: whether the "_fog" node exists and whether it is the graph's root.
// Setting a fog input creates the node without making it the root; "medium" alone switches the
// root between "_fog" and none.
TEST_F(HydraSettings, FogNodeFollowsTheMediumKeys) {
    PostProcessor &graph = *session.delegate->GetPostProcessor();
    Set("mediumFreePath", VtValue(0.3f));
    ASSERT_TRUE(graph.Node("_fog")) << "the fog inputs create the node";
    EXPECT_EQ(graph.RootName(), "");
    Set("mediumAlbedo", VtValue(GfVec3d(0.5, 0.25, 1.0)));
    Set("medium", VtValue(true));
    EXPECT_EQ(graph.RootName(), "_fog");
    // Tests the viewport bit by itself, since other calls may have raised further bits in the same
    // word.
    EXPECT_NE(HdKsRenderState::Get()->dirtyFlags & HdKsRenderState::DirtyViewport, 0u);
    Set("medium", VtValue(false));
    EXPECT_EQ(graph.RootName(), "");
    ASSERT_TRUE(graph.Node("_fog")) << "turning fog off keeps the node";
    // The colour was set as three doubles while fog was off and is read after fog has been turned
    // on and off again, so this also shows that switching leaves the inputs untouched.
    const compute::float4 color = graph.Node("_fog")->Inputs().at("color").vectorValue;
    EXPECT_EQ(color.x, 0.5f);
    EXPECT_EQ(color.y, 0.25f);
    EXPECT_EQ(color.z, 1.0f);
    // 0.3 is not exact in binary, but the comparison holds because the same float goes in and
    // comes out without a conversion.
    EXPECT_EQ(graph.Node("_fog")->Inputs().at("density").floatValue, 0.3f);
    Set("mediumAlbedo", VtValue(std::string("grey")));
    // A value that is no vector puts the colour back to 0.2 and does not keep the 0.5 set earlier.
    EXPECT_EQ(graph.Node("_fog")->Inputs().at("color").vectorValue.x, 0.2f);
    Set("medium", VtValue(1));
    EXPECT_EQ(graph.RootName(), "") << "a medium that is no bool turns fog off";
}

TEST_F(HydraSettings, BatchCommandLineSetsOutputAndTime) {
    // The array is scanned for flags, each followed by its value: -o names the output image, and
    // -f 48 gives 48 / 24 = 2 seconds.
    Set("batchCommandLine", VtValue(VtArray<std::string>{"husk", "-o", "renders/shot.exr", "-f", "48"}));
    EXPECT_EQ(session.Thread().outputImagePath, "renders/shot.exr");
    EXPECT_EQ(Settings().getFloat("time", -1.0f), 2.0f);
    // A batch command line also turns on "jit"; with false as the fallback, only a stored true
    // passes.
    EXPECT_TRUE(Settings().getBool("jit", false));
    // Here -f is the last element, so there is no next element to read. The time goes to 0 and
    // does not stay at the 2 seconds of the call before.
    Set("batchCommandLine", VtValue(VtArray<std::string>{"husk", "-f"}));
    EXPECT_EQ(Settings().getFloat("time", -1.0f), 0.0f) << "a last -f without a number";
    // The key is picked by its position in HUSD's token list, so this line depends on that list's
    // order. The path arrives as an SdfPath and is kept as its text.
    Set(HusdHuskTokens->allTokens[18], VtValue(SdfPath("/cameras/main")));
    EXPECT_EQ(session.Thread().renderCameraName, "/cameras/main");
}

TEST_F(HydraSettings, DenoiserAndIntegratorFollowTheirValueTypes) {
    Set("denoiser", VtValue(true));
    EXPECT_TRUE(session.delegate->DenoiserEnabled());
    // Were the int converted, 0 would switch the denoiser off; both the delegate's flag and the
    // core's setting stay on.
    Set("denoiser", VtValue(0));
    EXPECT_TRUE(session.delegate->DenoiserEnabled()) << "an int keeps the last value";
    EXPECT_TRUE(Settings().postProcess.denoise);

    HydraSession preview(std::make_unique<HdKsPreviewPlugin>());
    // The integrator is compared by address: a switch installs another object, and an ignored key
    // leaves the pointer as it was.
    const Integrator *before = preview.Core().GetIntegrator();
    preview.delegate->SetRenderSetting(TfToken("integrator"), VtValue(1));
    EXPECT_EQ(preview.Core().GetIntegrator(), before) << "a preview delegate ignores the integrator";
    const Integrator *local = session.Core().GetIntegrator();
    // The string comes before the int on purpose of order: once the int has switched the
    // integrator, an ignored string could no longer be told from one that selects the same
    // integrator.
    Set("integrator", VtValue(std::string("1")));
    EXPECT_EQ(session.Core().GetIntegrator(), local) << "a string changes nothing";
    Set("integrator", VtValue(1));
    EXPECT_NE(session.Core().GetIntegrator(), local);
}

// Settings handed over at creation must arrive in two places: in the core, as if set by key
// (sampleCount 2 gives 2^2 = 4), and in the base delegate's map, which GetRenderSetting reads.
TEST_F(HydraSettings, SettingsGivenAtCreationAreAppliedAfterSetUp) {
    HdRenderSettingsMap map{{TfToken("tracingDepth"), VtValue(6)}, {TfToken("sampleCount"), VtValue(2)}};
    HydraSession created(std::make_unique<HdKsCPUPlugin>(), &map);
    EXPECT_EQ(created.Core().GetRenderSettingInterface().depth, 6);
    EXPECT_EQ(created.Thread().targetSampleCount.load(), 4u);
    EXPECT_EQ(created.delegate->GetRenderSetting(TfToken("tracingDepth")).Get<int>(), 6);
    created.delegate->SetRenderSetting(TfToken("tracingDepth"), VtValue(2));
    EXPECT_EQ(created.delegate->GetRenderSetting(TfToken("tracingDepth")).Get<int>(), 6)
        << "later settings are not stored in the base";
}

} // namespace
} // namespace orvane::test
