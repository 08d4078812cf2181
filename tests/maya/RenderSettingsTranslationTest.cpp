// The render-globals node into the core's settings: each row with its
// attribute set and with the node missing altogether.

#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// Reads the render settings through SceneDelegate::ReadRenderSettings and checks what arrives in
// the core's settings, the compression flag and the AOV list, which this struct holds together. A
// read starts from sentinel values, so a destination that was written can be told from one left
// alone. The large test walks a table: each row prepares the fake Maya, reads once with the
// globals node present and once after it is removed, and has a check for either result. The last
// test covers what comes from outside the node: colour management and the jit argument.
struct Out {
    RenderSettings settings;
    bool compression = true;
    // Without the node the list must still hold "kept"; an existing but empty AOVs array must
    // clear it. The two cases can only be told apart because the list starts out non-empty.
    std::vector<std::string> aovs{"kept"};
};

// Settings whose every field differs from what a row writes, so that a row
// that leaves its destination alone is seen to.
Out Sentinels() {
    Out o;
    RenderSettings &s = o.settings;
    s.filterType = FILM_FILTER_MITCHELL_NETRAVALI;
    // The sevens are non-zero on purpose: with the node missing, the filter sizes and aoDistance
    // are expected to become 0, which a zero starting value could not show.
    s.glossyFilter = s.filterSizeFloat = s.aoDistance = 7.0f;
    s.photonRange = 7;
    s.postProcess.bloom = true;
    s.postProcess.bloomIntensity = s.postProcess.bloomScale = s.postProcess.bloomThreshold = 7.0f;
    s.useACEScg = true;
    s.depth = 7;
    s.dataFormat = 7;
    s.postProcess.denoise = true;
    s.indirectClamp = s.directClamp = s.shadowBias = 7.0f;
    s.photonUseGuide = false;
    s.resourceOptimization = 7;
    // Settings held by name keep these values when the node is missing, as do denoise, shadowBias
    // and resourceOptimization above. A missing node is therefore not the same as a node full of
    // zeros: minimumSample stays 7 while depth drops to 0.
    s.setBool("adaptiveSampling", true);
    s.setInt("minimumSample", 7);
    s.setFloat("errorThreshold", 7.0f);
    s.setBool("motionBlur", true);
    s.setBool("originateCamera", true);
    s.setBool("linearCurve", true);
    return o;
}

class RenderSettingsTranslation : public MayaPluginTest {
protected:
    Out Read(bool jit = true) {
        // Starts from new sentinels on each call, so the read without the node cannot pass on
        // values left by the read with it.
        Out o = Sentinels();
        SceneDelegate::ReadRenderSettings(jit, o.settings, o.compression, o.aovs);
        return o;
    }
};

TEST_F(RenderSettingsTranslation, EveryRowWithItsAttributeAndWithoutTheNode) {
    using Set = std::function<void(const MObject &)>;
    using Check = std::function<void(const Out &)>;
    // One setting under test. The set step may change the node or the host; whenMissing runs after
    // the node alone is gone. An empty check means that the row asserts nothing there, as in
    // "dataFormat 2", where "dataFormat 1" already covers the missing node.
    struct Row {
        const char *what;
        Set set;
        Check whenSet;
        Check whenMissing;
    };
    // These helpers return a setter that has copied the attribute name's pointer and the value.
    // The names are string literals, so the pointers stay valid for as long as the rows do.
    const auto f = [](const char *a, float v) { return [=](const MObject &n) { fakemaya::SetFloat(n, a, v); }; };
    const auto i = [](const char *a, int v) { return [=](const MObject &n) { fakemaya::SetInt(n, a, v); }; };
    const auto b = [](const char *a, bool v) { return [=](const MObject &n) { fakemaya::SetBool(n, a, v); }; };
    // Expected values that differ from the input show the conversions. Photon range is cut toward
    // zero: 199.9 gives 199, not 200, and -0.5 gives 0, not -1. AOV names are lower-cased with
    // spaces turned into underscores. dataFormat 1 becomes 16 and 2 becomes 32, and frame 48
    // becomes time 2.0. Checks on named settings pass a fallback that would fail them, so a key
    // that was never written does not go unnoticed.
    const Row rows[] = {
        {"jit", [](const MObject &) {}, [](const Out &o) { EXPECT_TRUE(o.settings.getBool("jit", false)); },
         [](const Out &o) { EXPECT_TRUE(o.settings.getBool("jit", false)); }},
        {"AOVs", [](const MObject &n) { fakemaya::SetStringArray(n, "AOVs", {"Beauty", "Motion Vector", "albedo"}); },
         [](const Out &o) { EXPECT_EQ(o.aovs, (std::vector<std::string>{"beauty", "motion_vector", "albedo"})); },
         [](const Out &o) { EXPECT_EQ(o.aovs, std::vector<std::string>{"kept"}); }},
        {"AOVs empty", [](const MObject &n) { fakemaya::SetStringArray(n, "AOVs", {}); },
         [](const Out &o) { EXPECT_TRUE(o.aovs.empty()); }, [](const Out &) {}},
        {"compression", b("compression", true), [](const Out &o) { EXPECT_TRUE(o.compression); },
         [](const Out &o) { EXPECT_FALSE(o.compression); }},
        {"filterType", i("filterType", 2),
         [](const Out &o) { EXPECT_EQ(o.settings.filterType, FILM_FILTER_MITCHELL_NETRAVALI); },
         [](const Out &o) { EXPECT_EQ(o.settings.filterType, FILM_FILTER_BOX); }},
        {"glossyFilter", f("glossyFilter", 0.5f), [](const Out &o) { EXPECT_EQ(o.settings.glossyFilter, 0.5f); },
         [](const Out &o) { EXPECT_EQ(o.settings.glossyFilter, 0.0f); }},
        {"filterSizeFloat", f("filterSizeFloat", 1.5f),
         [](const Out &o) { EXPECT_EQ(o.settings.filterSizeFloat, 1.5f); },
         [](const Out &o) { EXPECT_EQ(o.settings.filterSizeFloat, 0.0f); }},
        {"photonRange 199.9", f("photonRange", 199.9f), [](const Out &o) { EXPECT_EQ(o.settings.photonRange, 199); },
         [](const Out &o) { EXPECT_EQ(o.settings.photonRange, 0); }},
        {"photonRange -0.5", f("photonRange", -0.5f), [](const Out &o) { EXPECT_EQ(o.settings.photonRange, 0); },
         [](const Out &) {}},
        {"aoDistance", f("aoDistance", 2.5f), [](const Out &o) { EXPECT_EQ(o.settings.aoDistance, 2.5f); },
         [](const Out &o) { EXPECT_EQ(o.settings.aoDistance, 0.0f); }},
        {"bloom", b("bloom", true), [](const Out &o) { EXPECT_TRUE(o.settings.postProcess.bloom); },
         [](const Out &o) { EXPECT_FALSE(o.settings.postProcess.bloom); }},
        {"bloomIntensity", f("bloomIntensity", 0.25f),
         [](const Out &o) { EXPECT_EQ(o.settings.postProcess.bloomIntensity, 0.25f); },
         [](const Out &o) { EXPECT_EQ(o.settings.postProcess.bloomIntensity, 0.0f); }},
        {"bloomScale", f("bloomScale", 0.25f), [](const Out &o) { EXPECT_EQ(o.settings.postProcess.bloomScale, 0.25f); },
         [](const Out &o) { EXPECT_EQ(o.settings.postProcess.bloomScale, 0.0f); }},
        {"bloomThreshold", f("bloomThreshold", 0.25f),
         [](const Out &o) { EXPECT_EQ(o.settings.postProcess.bloomThreshold, 0.25f); },
         [](const Out &o) { EXPECT_EQ(o.settings.postProcess.bloomThreshold, 0.0f); }},
        {"rendering space ACEScg",
         [](const MObject &) {
             // The answer is tied to this exact query text. The name has "ACEScg" at its start,
             // while the last test has it at the end, so neither a whole-name nor a prefix
             // comparison would satisfy both.
             fakemaya::AnswerMel("colorManagementPrefs -q -renderingSpaceName", std::string("ACEScg (linear)"));
         },
         [](const Out &o) { EXPECT_TRUE(o.settings.useACEScg); },
         [](const Out &o) { EXPECT_TRUE(o.settings.useACEScg) << "a host setting, not the node's"; }},
        {"no rendering space", [](const MObject &) {}, [](const Out &o) { EXPECT_FALSE(o.settings.useACEScg); },
         [](const Out &o) { EXPECT_FALSE(o.settings.useACEScg); }},
        {"depth", i("depth", 5), [](const Out &o) { EXPECT_EQ(o.settings.depth, 5); },
         [](const Out &o) { EXPECT_EQ(o.settings.depth, 0); }},
        {"dataFormat 1", i("dataFormat", 1), [](const Out &o) { EXPECT_EQ(o.settings.dataFormat, 16); },
         [](const Out &o) { EXPECT_EQ(o.settings.dataFormat, 32); }},
        {"dataFormat 2", i("dataFormat", 2), [](const Out &o) { EXPECT_EQ(o.settings.dataFormat, 32); },
         [](const Out &) {}},
        {"denoiser", b("denoiser", false), [](const Out &o) { EXPECT_FALSE(o.settings.postProcess.denoise); },
         [](const Out &o) { EXPECT_TRUE(o.settings.postProcess.denoise); }},
        {"indirectClamp", f("indirectClamp", 3.0f), [](const Out &o) { EXPECT_EQ(o.settings.indirectClamp, 3.0f); },
         [](const Out &o) { EXPECT_EQ(o.settings.indirectClamp, 0.0f); }},
        {"directClamp", f("directClamp", 3.0f), [](const Out &o) { EXPECT_EQ(o.settings.directClamp, 3.0f); },
         [](const Out &o) { EXPECT_EQ(o.settings.directClamp, 0.0f); }},
        {"shadowBias", f("shadowBias", 0.01f), [](const Out &o) { EXPECT_EQ(o.settings.shadowBias, 0.01f); },
         [](const Out &o) { EXPECT_EQ(o.settings.shadowBias, 7.0f); }},
        {"photonUseGuide", b("photonUseGuide", true), [](const Out &o) { EXPECT_TRUE(o.settings.photonUseGuide); },
         [](const Out &o) { EXPECT_FALSE(o.settings.photonUseGuide); }},
        {"resourceOptimization", i("resourceOptimization", 2),
         [](const Out &o) { EXPECT_EQ(o.settings.resourceOptimization, 2u); },
         [](const Out &o) { EXPECT_EQ(o.settings.resourceOptimization, 7u); }},
        {"adaptiveSampling", b("adaptiveSampling", false),
         [](const Out &o) { EXPECT_FALSE(o.settings.getBool("adaptiveSampling", true)); },
         [](const Out &o) { EXPECT_TRUE(o.settings.getBool("adaptiveSampling", false)); }},
        {"minimumSample", i("minimumSample", 3), [](const Out &o) { EXPECT_EQ(o.settings.getInt("minimumSample", 0), 3); },
         [](const Out &o) { EXPECT_EQ(o.settings.getInt("minimumSample", 0), 7); }},
        {"errorThreshold", f("errorThreshold", 0.5f),
         [](const Out &o) { EXPECT_EQ(o.settings.getFloat("errorThreshold", 0), 0.5f); },
         [](const Out &o) { EXPECT_EQ(o.settings.getFloat("errorThreshold", 0), 7.0f); }},
        {"motionBlur", b("motionBlur", false), [](const Out &o) { EXPECT_FALSE(o.settings.getBool("motionBlur", true)); },
         [](const Out &o) { EXPECT_TRUE(o.settings.getBool("motionBlur", false)); }},
        {"originateCamera", b("originateCamera", false),
         [](const Out &o) { EXPECT_FALSE(o.settings.getBool("originateCamera", true)); },
         [](const Out &o) { EXPECT_TRUE(o.settings.getBool("originateCamera", false)); }},
        {"shutter -0.25 .. 0.25",
         [](const MObject &n) {
             fakemaya::SetFloat(n, "shutterStart", -0.25f);
             fakemaya::SetFloat(n, "shutterEnd", 0.25f);
         },
         [](const Out &o) {
             // Both keys are positions between the whole frames around the shutter, here -1 and 1,
             // a span of 2: (-0.25 + 1) / 2 = 0.375 and (0.25 + 1) / 2 = 0.625.
             EXPECT_FLOAT_EQ(o.settings.getFloat("shutterStart", -1), 0.375f);
             EXPECT_FLOAT_EQ(o.settings.getFloat("shutterEnd", -1), 0.625f);
         },
         // No span: taken as one frame, so the keys stay finite.
         [](const Out &o) {
             EXPECT_EQ(o.settings.getFloat("shutterStart", -1), 0.0f);
             EXPECT_EQ(o.settings.getFloat("shutterEnd", -1), 0.0f);
         }},
        {"shutter 0 .. 0.5",
         [](const MObject &n) {
             fakemaya::SetFloat(n, "shutterStart", 0.0f);
             fakemaya::SetFloat(n, "shutterEnd", 0.5f);
         },
         [](const Out &o) {
             // Here the surrounding frames are 0 and 1, so the span is 1 and both values come
             // through unchanged.
             EXPECT_FLOAT_EQ(o.settings.getFloat("shutterStart", -1), 0.0f);
             EXPECT_FLOAT_EQ(o.settings.getFloat("shutterEnd", -1), 0.5f);
         },
         [](const Out &) {}},
        {"time", [](const MObject &) { fakemaya::SetCurrentFrame(48.0); },
         [](const Out &o) { EXPECT_FLOAT_EQ(o.settings.getFloat("time", -1), 2.0f); },
         [](const Out &o) { EXPECT_FLOAT_EQ(o.settings.getFloat("time", -1), 2.0f); }},
        {"curveRepresentation 1", i("curveRepresentation", 1),
         [](const Out &o) { EXPECT_TRUE(o.settings.getBool("linearCurve", false)); },
         [](const Out &o) { EXPECT_TRUE(o.settings.getBool("linearCurve", false)); }},
        {"curveRepresentation 2", i("curveRepresentation", 2),
         [](const Out &o) { EXPECT_FALSE(o.settings.getBool("linearCurve", true)); }, [](const Out &) {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Host state set by one row must not reach the next: "no rendering space" expects false
        // directly after a row that answered with an ACEScg name.
        fakemaya::Reset();
        // Needed by the ACEScg row, since with colour management off the rendering space is not
        // taken into account.
        fakemaya::SetColorManagement(true);
        MObject node = fakemaya::CreateNode("orvaneRenderGlobals", GLOBAL_NODE);
        row.set(node);
        row.whenSet(Read());
        // Only the node goes; the MEL answer and the current frame stay. That is why the rendering
        // space and time rows expect the same result from both reads.
        fakemaya::RemoveNode(node);
        row.whenMissing(Read());
    }
}

TEST_F(RenderSettingsTranslation, LogLevelAndColourManagement) {
    MObject node = fakemaya::CreateNode("orvaneRenderGlobals", GLOBAL_NODE);
    fakemaya::AnswerMel("colorManagementPrefs -q -renderingSpaceName", std::string("scene-linear ACEScg"));
    // The rendering space already names ACEScg, so this switch alone decides the result. As the
    // sentinel is true, the read has to write false and cannot just skip the setting.
    fakemaya::SetColorManagement(false);
    EXPECT_FALSE(Read().settings.useACEScg) << "colour management off";
    fakemaya::SetColorManagement(true);
    EXPECT_TRUE(Read().settings.useACEScg);
    // The fallback is true, so this passes only if the read stored jit as false.
    EXPECT_FALSE(Read(false).settings.getBool("jit", true)) << "the viewer's settings";
}

} // namespace
} // namespace orvane::test
