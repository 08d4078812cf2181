// The translator helpers: geometry switches, mesh collection, units, file
// paths, light types, attribute look-up and string replacement.

#include "Support/Concat.h"
#include "Support/MayaPluginFixture.h"

#include "utility/Utility.h"

#include "Scene/Geometry.h"

#include "maya/MFnDependencyNode.h"
#include "maya/MObjectHandle.h"

namespace orvane::test {
namespace {

using namespace orvane::utility;

// Calls the translator helpers directly on small node graphs built in the fake Maya, which the
// fixture resets before each test. Nothing is rendered: inputs are node attributes, parent links
// or canned MEL replies, and the checks read the returned value or the object the helper changed.
class Utility : public MayaPluginTest {};

TEST_F(Utility, GeometrySwitches) {
    struct Case {
        const char *what;
        int matte, caustics; // -1: attribute not set (the extension default 0 applies)
        bool switchesOff;
        uint32_t flagsBefore, flags;
        uint8_t mask;
    };
    // Flags are compared whole, so a row also shows which earlier bits survive. Matte 2 turns
    // 0x100 into 0x80, while matte 1 gives 0x80 + 0x100 = 0x180. In the last row the mask loses
    // 0x17, four bits (0xFF - 0x17 = 0xE8), and flag 0x20 appears.
    const Case cases[] = {
        {"matte all clears the shadow kind", 2, -1, false, 0x100, 0x80, 0xFF},
        {"matte shadow sets both", 1, -1, false, 0, 0x180, 0xFF},
        {"caustic caster", -1, 1, false, 0, 0x200, 0xFF},
        {"caustic receiver", -1, 2, false, 0x200, 0x600, 0xFF},
        {"none leaves bits", 0, 0, false, 0x600, 0x600, 0xFF},
        {"all five switches off", -1, -1, true, 0, 0x20, 0xE8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MObject mesh = fakemaya::CreateNode("mesh", Numbered("m", &c - cases));
        if (c.matte >= 0) fakemaya::SetEnum(mesh, "kestraMatte", c.matte);
        if (c.caustics >= 0) fakemaya::SetEnum(mesh, "kestraCaustics", c.caustics);
        // Written in every row, also when they stay on, so the expected mask does not depend on
        // the fake node's defaults.
        for (const char *s :
             {"primaryVisibility", "castsShadows", "visibleInReflections", "visibleInRefractions", "receiveShadows"})
            fakemaya::SetBool(mesh, s, !c.switchesOff);
        Geometry g("g");
        g.flags = c.flagsBefore;
        // Both helpers write to the same Geometry, so the second has to keep the matte and caustic
        // bits the first one set.
        ApplyCustomAttributes(mesh, &g);
        ApplyMayaRenderAttributes(mesh, &g);
        EXPECT_EQ(g.flags, c.flags);
        EXPECT_EQ(g.visibilityMask, c.mask);
    }
    MObject shape = fakemaya::CreateNode("mesh", "lod");
    // The range is a compound attribute: child 0 becomes the pair's first value and child 1 its
    // second.
    MFnDependencyNode(shape).findPlug("kestraLODRange", true).child(0).setInt(2);
    MFnDependencyNode(shape).findPlug("kestraLODRange", true).child(1).setInt(9);
    Geometry g("g");
    ApplyCustomAttributes(shape, &g);
    EXPECT_EQ(g.lodRange, std::make_pair(2, 9));
}

TEST_F(Utility, MeshesBelowANodeOnceEach) {
    MObject top = fakemaya::CreateNode("transform", "top");
    MObject mid = fakemaya::CreateNode("transform", "mid", top);
    MObject mesh = fakemaya::CreateNode("mesh", "meshShape", mid);
    MObject other = fakemaya::CreateNode("transform", "other", top);
    // The mesh can now be reached through both `mid` and `other`, yet must give a single entry.
    fakemaya::AddParent(mesh, other);
    fakemaya::CreateNode("camera", "camShape", top);
    MObject hair = fakemaya::CreateNode("xgmDescription", "hair", top);
    std::unordered_set<unsigned int> found;
    FindAllChildMeshesRecursively(top, found);
    // Comparing whole sets also proves that the camera is left out, while the `xgmDescription`
    // node counts as a mesh.
    EXPECT_EQ(found, (std::unordered_set<unsigned int>{MObjectHandle(mesh).hashCode(), MObjectHandle(hair).hashCode()}));
}

TEST_F(Utility, SceneQueries) {
    // Kilometres and miles have no unit of their own here and come back as metres.
    const std::pair<const char *, MDistance::Unit> units[] = {
        {"mm", MDistance::kMillimeters}, {"cm", MDistance::kCentimeters}, {"m", MDistance::kMeters},
        {"in", MDistance::kInches},      {"ft", MDistance::kFeet},        {"yd", MDistance::kYards},
        {"km", MDistance::kMeters},      {"mi", MDistance::kMeters},
    };
    for (const auto &[reply, unit] : units) {
        fakemaya::AnswerMel("currentUnit -query -linear", std::string(reply));
        EXPECT_EQ(GetCurrentSceneUnit(), unit) << reply;
    }
    // Both strings start non-empty to tell clearing from leaving alone: without a scene name the
    // base is emptied and the directory stays as it was.
    std::string directory = "kept", base = "x";
    GetFilePath(directory, base);
    EXPECT_EQ(base, "");
    EXPECT_EQ(directory, "kept") << "an unsaved scene";
    fakemaya::AnswerMel("file -q -sn", std::string("/shots/shot_010.mb"));
    // The directory keeps its trailing slash and the base loses its extension, so joining them
    // needs no separator.
    GetFilePath(directory, base);
    EXPECT_EQ(base, "shot_010");
    EXPECT_EQ(directory, "/shots/");

    for (const char *light : {"pointLight", "aiSkyDomeLight", "volumeLight"})
        EXPECT_TRUE(IsLight(fakemaya::CreateNode(light, std::string("l_") + light))) << light;
    // The match is case-sensitive, and an `ai` prefix with a `Light` ending is not enough.
    for (const char *other : {"PointLight", "aiPhotometricLight", "mesh"})
        EXPECT_FALSE(IsLight(fakemaya::CreateNode(other, std::string("o_") + other))) << other;
    EXPECT_TRUE(getAttribute("nothingNamedSo", "depth").isNull());
}

TEST_F(Utility, StringReplaceAll) {
    struct Case {
        const char *text, *from, *to, *result;
    };
    // In "a_b" the replacement contains the pattern, so the search must resume behind the inserted
    // text; starting again at the same place would find "_" forever.
    const Case cases[] = {
        {"a|b|c", "|", "/", "a/b/c"}, {"x:y", ":", "__", "x__y"}, {"a_b", "_", "__", "a__b"},
        {"abc", "", "x", "abc"}, // an empty pattern changes nothing and ends
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        StringReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << c.text << " " << c.from;
    }
}

} // namespace
} // namespace orvane::test
