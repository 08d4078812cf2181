// The renderer's own prim attributes ("KS:", "orv:", the "arnold:"
// subdivision pair, "volumetricLighting") reach the core's objects through
// both of UsdImaging's paths, authored as plain attributes or as constant
// primvars alike; a primvar wins over an attribute of the same name, none of
// them becomes a primvar of the core's mesh, and on the scene-index path an
// edit of either reaches the prim.

#include "Support/HydraSession.h"

#include "HdKsLight.h"
#include "HdKsTokens.h"
#include "Scene/Camera.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/VolumeBound.h"

#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orvane::test {
namespace {

// Each test of this fixture runs once per population path, and GetParam() tells which one fills
// the render index. The tests write a stage as text, sync it, and then read the core's scene
// objects, so they check the whole way from an authored attribute to the core.
class RendererAttributes : public HydraPopulationTest {};

// Builds the text of one quad and puts `attributes` just before the closing brace, so these must
// be whole lines that end in a newline. The USD scheme is "none", so the refinement expected in
// the core comes from the renderer's attributes.
std::string QuadText(const std::string &name, const std::string &attributes) {
    return "def Mesh \"" + name + "\"\n{\n"
           "    int[] faceVertexCounts = [4]\n"
           "    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
           "    uniform token subdivisionScheme = \"none\"\n" +
           attributes + "}\n";
}

// A stage with every renderer attribute, each spelt `spelling` + its name.
std::string StageWith(const std::string &spelling) {
    // Makes one line of the layer: with the spelling "primvars:", the call for KS:Matte yields
    // "int primvars:KS:Matte = 1". The value is inserted as it stands, so a string has to bring
    // its own quotes, as "catclark" does.
    const auto attr = [&spelling](const char *type, const char *name, const char *value) {
        return std::string("    ") + type + " " + spelling + name + " = " + value + "\n";
    };
    // The attributes are spread over several prims so that groups which touch the same result stay
    // apart: shadow casting and geometry lights both change the visibility mask.
    return "#usda 1.0\n" +
           QuadText("flags", attr("int", "KS:Matte", "1") + attr("bool", "KS:CastShadow", "0") +
                                 attr("int", "KS:Caustics", "1") + attr("bool", "KS:TreatAsVolume", "1") +
                                 attr("bool", "KS:AdaptiveSubdisivion", "1")) +
           QuadText("own", attr("int", "KS:Subdivide", "3") + attr("int", "KS:SubdivideScheme", "0")) +
           QuadText("arnold", attr("uchar", "arnold:subdiv_iterations", "2") +
                                  attr("string", "arnold:subdiv_type", "\"catclark\"")) +
           QuadText("glow", attr("bool", "orv:geometryLight", "1") + attr("float", "orv:lightIntensity", "3") +
                                attr("bool", "orv:visibleGeometryLight", "1")) +
           "def Volume \"fog\"\n{\n" + attr("bool", "orv:geometryLight", "1") +
           attr("float", "orv:lightIntensity", "2") + "}\n" + "def Camera \"camera\"\n{\n" +
           attr("bool", "KS:Panorama", "1") + "}\n" + "def SphereLight \"lamp\"\n{\n" +
           attr("bool", "volumetricLighting", "1") + "}\n";
}

// Hydra names a primvar without its "primvars:" prefix, so looking up the plain attribute names
// covers both spellings.
void ExpectNoRendererPrimvars(const Mesh &mesh) {
    for (const PXR_NS::TfToken &name : HdKsTokens().rendererAttributes)
        EXPECT_EQ(mesh.primvars.count(name.GetString()), 0u) << mesh.id << " stores " << name.GetString();
}

TEST_P(RendererAttributes, EachReachesItsPrimAsAnAttributeOrAsAPrimvar) {
    // With two spellings and two population paths the checks run four times, each on a new
    // session.
    for (const char *spelling : {"", "primvars:"}) {
        SCOPED_TRACE(std::string("spelt \"") + spelling + "\"");
        HydraSession session(StageWith(spelling), GetParam());
        session.Sync();
        Scene &scene = session.CoreScene();

        const std::shared_ptr<Mesh> flags = scene.GetMesh("/flags");
        ASSERT_NE(flags, nullptr);
        // Compares the whole flag word, so a flag set by mistake fails as well as a missing one.
        EXPECT_EQ(flags->GetFlags(), GEOMETRY_FLAG_MATTE | GEOMETRY_FLAG_MATTE_MODE_1 | GEOMETRY_FLAG_CAUSTIC_CASTER)
            << "KS:Matte 1 and KS:Caustics 1";
        // 0xFD is 0xFF without bit 0x02, the one that lets shadow rays hit the mesh.
        EXPECT_EQ(flags->GetVisibilityMask(), RAY_MASK(0xFD)) << "KS:CastShadow off";
        EXPECT_TRUE(flags->treatAsVolume);
        EXPECT_TRUE(flags->adaptiveSubdivision);

        const std::shared_ptr<Mesh> own = scene.GetMesh("/own");
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->subdivisionLevel, 3);
        EXPECT_EQ(own->subdivisionScheme, 0);
        const std::shared_ptr<Mesh> arnold = scene.GetMesh("/arnold");
        ASSERT_NE(arnold, nullptr);
        // The level arrives as a uchar here and as an int on "/own"; both end up in the same
        // field.
        EXPECT_EQ(arnold->subdivisionLevel, 2);
        EXPECT_EQ(arnold->subdivisionScheme, 1) << "catclark refines the polygons";

        const std::shared_ptr<Mesh> glow = scene.GetMesh("/glow");
        ASSERT_NE(glow, nullptr);
        // 0x21 is 0x20 for the geometry light plus 0x01 for camera rays, which
        // orv:visibleGeometryLight adds. The fog below has no such attribute and keeps 0x20 alone.
        EXPECT_EQ(glow->GetVisibilityMask(), RAY_MASK(0x21)) << "a geometry light camera rays see";
        // The stage has no light prim for this one: it is made for the mesh and stored under
        // "meshLight_" plus the mesh's path. The volume's light follows the same pattern with
        // "volumeLight_".
        const std::shared_ptr<Light> meshLight = scene.GetLight("meshLight_/glow");
        ASSERT_NE(meshLight, nullptr);
        EXPECT_EQ(meshLight->type, Light::MESH);
        EXPECT_EQ(meshLight->intensity, 3.0f);
        const std::shared_ptr<Light> volumeLight = scene.GetLight("volumeLight_/fog");
        ASSERT_NE(volumeLight, nullptr);
        EXPECT_EQ(volumeLight->type, Light::VOLUME);
        EXPECT_EQ(volumeLight->intensity, 2.0f);
        const std::shared_ptr<VolumeBound> fog = scene.GetVolumeBound("/fog");
        ASSERT_NE(fog, nullptr);
        EXPECT_EQ(fog->GetVisibilityMask(), RAY_MASK(0x20)) << "a volume light camera rays do not see";

        const Camera *camera = scene.GetCamera("/camera");
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->panorama, 1u);
        // The lamp is fetched as a Hydra prim from the session, and its core light is reached
        // through it.
        const HdKsLight *lamp = session.Sprim<HdKsLight>(PXR_NS::HdPrimTypeTokens->sphereLight, "/lamp");
        ASSERT_NE(lamp, nullptr);
        EXPECT_TRUE(lamp->CoreLight()->volumetric);

        for (const char *path : {"/flags", "/own", "/arnold", "/glow"}) ExpectNoRendererPrimvars(*scene.GetMesh(path));
    }
}

// Attribute and primvar are given different values on the same prim, so the result tells which one
// was used: 3 and not 1 for the mesh, on and not off for the camera and the lamp.
TEST_P(RendererAttributes, APrimvarWinsOverTheAttributeAndEditsReachThePrim) {
    HydraSession session("#usda 1.0\n" +
                             QuadText("both", "    int KS:Subdivide = 1\n    int primvars:KS:Subdivide = 3\n") +
                             QuadText("plain", "    int KS:Subdivide = 1\n") +
                             "def Camera \"camera\"\n{\n    bool KS:Panorama = 0\n    bool primvars:KS:Panorama = 1\n}\n"
                             "def SphereLight \"lamp\"\n{\n    bool volumetricLighting = 0\n"
                             "    bool primvars:volumetricLighting = 1\n}\n",
                         GetParam());
    session.Sync();
    Scene &scene = session.CoreScene();
    // These pointers are kept across the edits below, which therefore also check that a sync
    // updates the existing mesh and does not put a new one in its place.
    const std::shared_ptr<Mesh> both = scene.GetMesh("/both"), plain = scene.GetMesh("/plain");
    ASSERT_TRUE(both && plain);
    EXPECT_EQ(both->subdivisionLevel, 3);
    ASSERT_NE(scene.GetCamera("/camera"), nullptr);
    EXPECT_EQ(scene.GetCamera("/camera")->panorama, 1u);
    const HdKsLight *lamp = session.Sprim<HdKsLight>(PXR_NS::HdPrimTypeTokens->sphereLight, "/lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->CoreLight()->volumetric);

    // The legacy delegate passes the edit of an attribute it does not know
    // on to nothing, and a primvar's edit to the primvars alone.
    if (GetParam() != usd::Population::SceneIndices) return;
    const PXR_NS::TfToken level("KS:Subdivide"), primvarLevel("primvars:KS:Subdivide");
    // Set changes the stage only; the core's mesh follows with the Sync after it.
    session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/plain")).GetAttribute(level).Set(5);
    session.Sync();
    EXPECT_EQ(plain->subdivisionLevel, 5);
    PXR_NS::UsdPrim prim = session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/both"));
    // The attribute with the value 1 is still there, so the primvar has to win after an edit too,
    // not just at the first sync.
    prim.GetAttribute(primvarLevel).Set(4);
    session.Sync();
    EXPECT_EQ(both->subdivisionLevel, 4);
    // Removing the primvar must count as a change of the mesh; otherwise the level would stay at 4
    // and not fall back to the attribute's 1.
    prim.RemoveProperty(primvarLevel);
    session.Sync();
    EXPECT_EQ(both->subdivisionLevel, 1) << "the attribute shows through";
}

// Runs every test of the fixture once for each population path, with PopulationName supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Population, RendererAttributes,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
