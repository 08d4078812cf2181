// Render settings: defaults, copies, the record hash the preparation compares,
// and the scoped boolean override.
#include "Internal/RenderSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

TEST(RenderSettings, DefaultsOfBothTables) {
    const RenderSettings s;
    EXPECT_EQ(s.filterType, FILM_FILTER_GAUSSIAN);
    EXPECT_EQ(s.lightSamplerType, LIGHT_SAMPLER_AUTO);
    EXPECT_FLOAT_EQ(s.filterSizeFloat, 1.0f);
    EXPECT_FLOAT_EQ(s.shadowBias, 0.0001f);
    EXPECT_EQ(s.depth, 3);
    EXPECT_FALSE(s.useACEScg);
    EXPECT_FLOAT_EQ(s.aoDistance, 1.0f);
    EXPECT_FLOAT_EQ(s.glossyFilter, 1.0f);
    EXPECT_FLOAT_EQ(s.directClamp, 0.0f);
    EXPECT_FLOAT_EQ(s.indirectClamp, 10.0f);
    EXPECT_FALSE(s.fog);
    EXPECT_FLOAT_EQ(s.fogDensity, 0.2f);
    EXPECT_FLOAT_EQ(s.fogPhase, 0.0f);
    EXPECT_EQ(s.resourceOptimization, 0u);
    EXPECT_EQ(s.photonRange, 200);
    EXPECT_TRUE(s.photonUseGuide);
    EXPECT_FALSE(s.usePCG32Sampler);
    EXPECT_EQ(s.dataFormat, 32);
    EXPECT_FALSE(s.postProcess.denoise || s.postProcess.bloom || s.postProcess.upscale || s.postProcess.lut);
    EXPECT_FLOAT_EQ(s.postProcess.bloomScale, 1.0f);
    EXPECT_FLOAT_EQ(s.postProcess.bloomIntensity, 1.0f);
    EXPECT_FLOAT_EQ(s.postProcess.bloomThreshold, 1.0f);
    // Unlike the typed fields above, this value comes from the JSON document, which starts out as
    // null; a missing key reads as false.
    EXPECT_FALSE(s.jit());
    EXPECT_EQ(s.serialize(), "null");
}

// Changes each of the four parts a copy has to carry: typed fields, the settings document, the
// typed post-process fields and the post-process document. Every value differs from its default,
// so a part lost in copying falls back to something ExpectCopied rejects.
RenderSettings Changed() {
    RenderSettings s;
    s.depth = 8;
    s.dataFormat = 16;
    s.photonRange = 50;
    s.setBool("jit", true);
    s.postProcess.denoise = true;
    s.postProcess.bloomScale = 3.0f;
    s.postProcess.setBool("extra", true);
    return s;
}

void ExpectCopied(const RenderSettings &c, const char *how) {
    EXPECT_EQ(c.depth, 8) << how;
    EXPECT_EQ(c.dataFormat, 16) << how;
    EXPECT_EQ(c.photonRange, 50) << how;
    EXPECT_TRUE(c.jit()) << how;
    EXPECT_TRUE(c.postProcess.denoise) << how;
    EXPECT_FLOAT_EQ(c.postProcess.bloomScale, 3.0f) << how;
    // The fallback is false, so a document lost in the copy fails here and is not hidden by the
    // default.
    EXPECT_TRUE(c.postProcess.getBool("extra", false)) << how;
}

TEST(RenderSettings, CopiesCarryEveryField) {
    const RenderSettings source = Changed();
    const RenderSettings constructed(source);
    ExpectCopied(constructed, "copy construction");
    RenderSettings assigned;
    assigned = source;
    ExpectCopied(assigned, "copy assignment");
    // The reference makes the next line assign the object to itself. An assignment that cleared
    // its target before reading the source would lose the values here.
    RenderSettings &self = assigned;
    assigned = self;
    ExpectCopied(assigned, "self-assignment");
}

TEST(RenderSettings, FromJsonTextTakesTheDocumentOnly) {
    const RenderSettings s(R"({"jit": true, "time": 2.5})");
    EXPECT_TRUE(s.jit());
    EXPECT_FLOAT_EQ(s.getFloat("time", 0.0f), 2.5f);
    // The text fills the document, while the typed fields keep their defaults, here a depth of 3.
    EXPECT_EQ(s.depth, 3);
}

TEST(RenderSettings, RecordHashFollowsEveryTypedChange) {
    // Each edit is applied alone to fresh settings, so a field left out of the record hash is
    // reported by its name. The list covers both typed tables and both documents; a new typed
    // field needs its own entry, since nothing here finds it automatically.
    const std::vector<std::pair<const char *, std::function<void(RenderSettings &)>>> edits = {
        {"depth", [](RenderSettings &s) { s.depth = 5; }},
        {"filterType", [](RenderSettings &s) { s.filterType = FILM_FILTER_BOX; }},
        {"useACEScg", [](RenderSettings &s) { s.useACEScg = true; }},
        {"indirectClamp", [](RenderSettings &s) { s.indirectClamp = 2.0f; }},
        {"resourceOptimization", [](RenderSettings &s) { s.resourceOptimization = 2; }},
        {"photonUseGuide", [](RenderSettings &s) { s.photonUseGuide = false; }},
        {"dataFormat", [](RenderSettings &s) { s.dataFormat = 16; }},
        {"postProcess.bloom", [](RenderSettings &s) { s.postProcess.bloom = true; }},
        {"postProcess.bloomThreshold", [](RenderSettings &s) { s.postProcess.bloomThreshold = 0.5f; }},
        {"postProcess document", [](RenderSettings &s) { s.postProcess.setBool("x", true); }},
        {"setBool", [](RenderSettings &s) { s.setBool("adaptiveSampling", true); }},
        {"setFloat", [](RenderSettings &s) { s.setFloat("time", 1.0f); }},
    };
    const uint32_t base = RenderSettings{}.RecordHash();
    // Two separately built objects must agree first. If the hash picked up something that varies
    // between objects, such as padding bytes, every inequality below would pass without proving
    // anything.
    EXPECT_EQ(base, RenderSettings{}.RecordHash()) << "equal settings hash equally";
    for (const auto &[what, edit] : edits) {
        RenderSettings s;
        edit(s);
        EXPECT_NE(s.RecordHash(), base) << what;
    }
}

TEST(TempBoolConfig, RestoresTheValueItFound) {
    RenderSettings s;
    s.setBool("jit", true);
    {
        // The override lasts as long as this object: the constructor sets the value and the
        // destructor at the closing brace puts the old one back. It needs a name, because an
        // unnamed temporary would be destroyed at the end of its own statement.
        TempBoolConfig guard(s, "jit", false);
        EXPECT_FALSE(s.jit());
    }
    EXPECT_TRUE(s.jit());

    // Now the key is absent from the document, unlike jit above, so there is no stored value to go
    // back to.
    const uint32_t before = s.hash();
    {
        TempBoolConfig guard(s, "linearCurve", true);
        EXPECT_TRUE(s.getBool("linearCurve", false));
    }
    // The fallback is true, so reading false proves that the key is now stored. The guard writes
    // back the value it read and does not remove the key, which is why the document hash differs
    // from the one taken before, even though a reader with a false fallback sees no change.
    EXPECT_FALSE(s.getBool("linearCurve", true)) << "a missing key comes back as false";
    EXPECT_NE(s.hash(), before) << "and the document changed";
}

} // namespace
} // namespace orvane
