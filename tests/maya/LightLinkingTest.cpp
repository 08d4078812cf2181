// Maya's light links as the core's exclusion sets: objects ignored by
// exactly the same lights share a set name, every light excludes the sets
// of the objects it ignores, and an XGen description's name reaches every
// patch curve it was translated into.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/SceneDelegate.h"

#include "FakeXGen.h"

#include "RenderCore/RenderCore.h"
#include "Scene/Curve.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

class LightLinking : public MayaPluginTest {
protected:
    void SetUp() override {
        MayaPluginTest::SetUp();
        fakexgen::Reset();
        Globals();
        // The translator draws curves only on a core backend that can (not
        // "dx"); a render starts the core on the globals' backend before it
        // translates, so these parses do too rather than find whatever
        // backend an earlier render of the process left.
        RenderCore::Initialize("", "fallback", -1);
        fakemaya::AnswerMel("file -q -sn", std::string("/scenes/shot.ma"));
        linker = fakemaya::CreateNode("lightLinker", "lightLinker1");
    }
    static MObject AddPointLight(const std::string &name) {
        MObject transform = fakemaya::CreateNode("transform", name);
        return fakemaya::CreateNode("pointLight", name + "Shape", transform);
    }
    // The light does not illuminate the object.
    void Ignore(const MObject &light, const MObject &object) {
        const std::string element = "ignore[" + std::to_string(links++) + "]";
        fakemaya::Connect(light, "message", linker, element + ".lightIgnored");
        fakemaya::Connect(object, "message", linker, element + ".objectIgnored");
    }
    std::unordered_set<std::string> ExcludedBy(const std::string &light) {
        auto l = scene.GetLight(light);
        return l ? l->excludeSets : std::unordered_set<std::string>{};
    }

    MObject linker;
    int links = 0;
    Scene scene{"target", true};
    SceneDelegate delegate{&scene, false};
};

// Lights A and B; X and the description ignored by A, Y by A and B; a
// hidden light H ignores W.
TEST_F(LightLinking, ObjectsIgnoredByTheSameLightsShareOneSetThatThoseLightsExclude) {
    MObject a = AddPointLight("A"), b = AddPointLight("B"), h = AddPointLight("H");
    fakemaya::SetVisible(h, false);
    MObject x = AddMesh("X", CubeData()), y = AddMesh("Y", CubeData()), w = AddMesh("W", CubeData());
    AddMesh("lit", CubeData());
    MObject palette = fakemaya::CreateNode("transform", "collection1");
    MObject description = fakemaya::CreateNode("transform", "description1", palette);
    MObject groom = fakemaya::CreateNode("xgmDescription", "description1Shape", description);
    for (const char *patch : {"pSphere1_description1", "pCube1_description1"})
        fakemaya::CreateNode("transform", patch, description);
    fakexgen::Batch strands;
    strands.primitives = 2;
    strands.samples = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}};
    strands.constantWidth = 0.1f;
    fakexgen::SetPatch("pSphere1", {{strands}});
    fakexgen::SetPatch("pCube1", {{strands}});
    Ignore(a, x);
    Ignore(a, y);
    Ignore(b, y);
    Ignore(a, groom);
    Ignore(h, w);

    delegate.ParseSets();
    delegate.ParseMeshes();
    delegate.ParseCurve(false, 0.0f);
    const std::string groomId = "/collection1/description1/description1Shape";
    ASSERT_EQ(delegate.curvePieces.count(groomId), 1u);
    ASSERT_EQ(delegate.curvePieces.at(groomId).size(), 2u);
    delegate.ParseLights();

    ASSERT_EQ(delegate.ignoreGroups.size(), 3u);
    const std::string setX = scene.GetMesh("/X/XShape")->auxiliaryName;
    const std::string setY = scene.GetMesh("/Y/YShape")->auxiliaryName;
    const std::string setW = scene.GetMesh("/W/WShape")->auxiliaryName;
    for (const std::string *set : {&setX, &setY, &setW}) EXPECT_EQ(set->rfind("set_", 0), 0u) << *set;
    EXPECT_NE(setX, setY);
    EXPECT_NE(setX, setW);
    EXPECT_NE(setY, setW);
    EXPECT_EQ(scene.GetMesh("/lit/litShape")->auxiliaryName, "default");
    for (const std::string &piece : delegate.curvePieces.at(groomId)) {
        ASSERT_TRUE(scene.GetCurve(piece)) << piece;
        EXPECT_EQ(scene.GetCurve(piece)->auxiliaryName, setX) << piece << ": ignored by A alone, as X";
    }
    EXPECT_EQ(ExcludedBy("/A/AShape"), (std::unordered_set<std::string>{setX, setY}));
    EXPECT_EQ(ExcludedBy("/B/BShape"), (std::unordered_set<std::string>{setY}));
    EXPECT_FALSE(scene.GetLight("/H/HShape")) << "hidden: W stays lit by every translated light";

    // What the light's node receives: each name followed by a comma.
    auto lightA = scene.GetLight("/A/AShape");
    lightA->ApplyNode();
    const std::string joined = lightA->RootNode()->Inputs().at("exclude_sets").stringValue;
    EXPECT_TRUE(joined == setX + "," + setY + "," || joined == setY + "," + setX + ",") << joined;

    // A pass without links clears the lights' sets and makes no group.
    fakemaya::RemoveNode(linker);
    delegate.ParseLights();
    EXPECT_TRUE(delegate.ignoreGroups.empty());
    EXPECT_TRUE(ExcludedBy("/A/AShape").empty());
    EXPECT_TRUE(ExcludedBy("/B/BShape").empty());
}

} // namespace
} // namespace orvane::test
