// The light pass on scenes of the fake Maya: what each Maya light type
// becomes in the core (kind, size, normalised intensity, spot cone), its
// placement, its filter chain, mesh lights, and which paths are taken.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "Internal/Support/LogCapture.h"
#include "translator/SceneDelegate.h"

#include "Scene/Light.h"
#include "Scene/Mesh.h"

#include "maya/MTransformationMatrix.h"

#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// Angle attributes are set in radians, so the rows write degrees times this factor: 40 degrees is
// about 0.698.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

MMatrix Scale(double x, double y, double z) {
    MMatrix m;
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

class LightTranslation : public MayaPluginTest {
protected:
    // The scene comes first because the delegate keeps a pointer to it. The false makes a delegate
    // that translates on request and does not watch Maya.
    Scene scene{"target", true};
    SceneDelegate delegate{&scene, false};

    // A light shape of `type` under a transform `name` with `matrix`.
    static MObject AddLight(const std::string &type, const std::string &name, const MMatrix &matrix = MMatrix(),
                            const MObject &parent = MObject()) {
        // The shape's path follows from the two names: "light1" gives "/light1/light1Shape", the
        // name the core light gets. A null parent puts the transform at the top level.
        MObject transform = fakemaya::CreateNode("transform", name, parent);
        fakemaya::SetMatrix(transform, matrix);
        return fakemaya::CreateNode(type, name + "Shape", transform);
    }
    // An empty fake Maya with the plug-in loaded, for the next row.
    void Fresh() {
        // The plug-in is unloaded before the fake is reset and loaded again once the unit query
        // has its answer. The scene and the delegate are not renewed, so a row also relies on the
        // pass dropping the lights of the row before.
        uninitializePlugin(MObject());
        fakemaya::Reset();
        fakemaya::AnswerMel("currentUnit -query -linear", std::string("cm"));
        ASSERT_TRUE(initializePlugin(MObject()));
    }
    // GetAllLights hands out const lights, so the light is looked up again by name to get one the
    // tests can use freely. The size check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value; callers must therefore test for null.
    std::shared_ptr<Light> Only() {
        std::vector<std::shared_ptr<const Light>> lights;
        scene.GetAllLights(lights);
        EXPECT_EQ(lights.size(), 1u);
        return lights.empty() ? nullptr : scene.GetLight(lights[0]->name);
    }
};

// One row per rule of the light types; intensity 1 unless the row sets it.
TEST_F(LightTranslation, EachMayaLightTypeGivesItsKindSizeIntensityAndCone) {
    struct Case {
        std::string what, type;
        MMatrix matrix;
        std::function<void(const MObject &)> set;
        int32_t kind;
        compute::float3 size;
        float intensity;
        bool spot = false;
        // The defaults are the cone values expected of a light without a spot cone.
        float spotAngle = 45.0f, softness = 0.0f;
    };
    const auto none = [](const MObject &) {};
    const std::vector<Case> cases = {
        {"spot cone 40, penumbra 10", "spotLight", MMatrix(),
         [](const MObject &l) {
             // The core's angle is measured from the axis to the outer edge: half the cone, 20
             // degrees, plus the penumbra of 10 gives 30. The softness 0.0603074 equals 1 - cos 20
             // degrees.
             fakemaya::SetAngle(l, "coneAngle", 40 * kDegree);
             fakemaya::SetAngle(l, "penumbraAngle", 10 * kDegree);
         },
         Light::POINT, {0, 0, 0}, 1.0f, true, 30.0f, 0.0603074f},
        {"spot penumbra -10", "spotLight", MMatrix(),
         [](const MObject &l) {
             fakemaya::SetAngle(l, "coneAngle", 40 * kDegree);
             // A negative penumbra lies inside the cone, so the outer edge stays at half of 40,
             // which is 20 degrees, while the softness is the same as for +10.
             fakemaya::SetAngle(l, "penumbraAngle", -10 * kDegree);
         },
         Light::POINT, {0, 0, 0}, 1.0f, true, 20.0f, 0.0603074f},
        {"spot cone 60 with aiRadius 2", "spotLight", MMatrix(),
         [](const MObject &l) {
             fakemaya::SetAngle(l, "coneAngle", 60 * kDegree);
             // The radius gives the point light a size of 2 x 2 and the intensity is divided
             // although the row sets no normalise attribute. With no penumbra the angle is half of
             // 60 and the softness 0.
             fakemaya::SetFloat(l, "aiRadius", 2.0f);
         },
         Light::POINT, {2, 2, 0}, 1.0f / 8.37758f, true, 30.0f, 0.0f},
        {"aiAreaLight without translator", "aiAreaLight", Scale(2, 3, 1), none, Light::RECT, {4, 6, 0}, 1.0f},
        {"aiAreaLight quad normalised", "aiAreaLight", Scale(2, 3, 1),
         [](const MObject &l) {
             fakemaya::SetString(l, "aiTranslator", "quad");
             // A quad spans -1 to 1 before scaling, so the scale 2, 3 makes it 4 x 6. Normalising
             // divides by that area, 24.
             fakemaya::SetBool(l, "aiNormalize", true);
         },
         Light::RECT, {4, 6, 0}, 1.0f / 24.0f},
        {"aiAreaLight disk normalised", "aiAreaLight", Scale(2, 2, 1),
         [](const MObject &l) {
             fakemaya::SetString(l, "aiTranslator", "disk");
             // For a disk the size is the radius, not the full width: scale 2 gives radius 2 and
             // an area of pi x 2 x 2 = 12.566371.
             fakemaya::SetBool(l, "aiNormalize", true);
         },
         Light::DISK, {2, 2, 0}, 1.0f / 12.566371f},
        {"aiAreaLight cylinder normalised", "aiAreaLight", Scale(1, 3, 1),
         [](const MObject &l) {
             fakemaya::SetString(l, "aiTranslator", "cylinder");
             // The size holds the length first and then the radius: y scale 3 gives length 6, x
             // scale 1 gives radius 1. The divisor is the side surface without the caps, 2 pi x 1
             // x 6 = 37.699112.
             fakemaya::SetBool(l, "aiNormalize", true);
         },
         Light::CYLINDER, {6, 1, 0}, 1.0f / 37.699112f},
        {"areaLight normalised", "areaLight", MMatrix(), [](const MObject &l) { fakemaya::SetBool(l, "normalize", true); },
         Light::RECT, {2, 2, 0}, 0.25f},
        {"point with aiRadius 0", "pointLight", MMatrix(), [](const MObject &l) { fakemaya::SetFloat(l, "aiRadius", 0.0f); },
         Light::POINT, {0, 0, 0}, 1.0f},
        {"point with aiRadius 0.5 normalised", "pointLight", MMatrix(),
         [](const MObject &l) {
             fakemaya::SetFloat(l, "aiRadius", 0.5f);
             // The divisor is the area of a disk of that radius, pi x 0.25 = 0.785398, and not the
             // surface of a sphere.
             fakemaya::SetBool(l, "normalize", true);
         },
         Light::POINT, {0.5f, 0.5f, 0}, 1.0f / 0.785398f},
        {"volume light", "volumeLight", Scale(1, 2, 3), none, Light::VOLUME, {1, 2, 3}, 1.0f},
        {"ambient light", "ambientLight", Scale(2, 2, 2), none, Light::DOME, {1, 1, 1}, 1.0f},
        {"sky dome", "aiSkyDomeLight", Scale(2, 2, 2), none, Light::DOME, {1, 1, 1}, 1.0f},
        {"directional with shadow angle", "directionalLight", MMatrix(),
         [](const MObject &l) { fakemaya::SetDouble(l, "shadowAngle", 0.5); }, Light::DIRECTIONAL, {0.5f, 0.5f, 0},
         1.0f},
        {"exposure 2 before normalisation", "areaLight", MMatrix(),
         [](const MObject &l) {
             // Exposure counts in stops and is applied first: 3 x 2^2 = 12, then divided by the
             // area 2 x 2 = 4, which gives 3.
             fakemaya::SetFloat(l, "intensity", 3.0f);
             fakemaya::SetFloat(l, "aiExposure", 2.0f);
             fakemaya::SetBool(l, "normalize", true);
         },
         Light::RECT, {2, 2, 0}, 3.0f},
        {"aiSpread 1 changes nothing", "directionalLight", MMatrix(),
         [](const MObject &l) { fakemaya::SetFloat(l, "aiSpread", 1.0f); }, Light::DIRECTIONAL, {0, 0, 0}, 1.0f},
        {"aiSpread 0.25 makes a spread spot", "directionalLight", MMatrix(),
         [](const MObject &l) { fakemaya::SetFloat(l, "aiSpread", 0.25f); }, Light::DIRECTIONAL, {0, 0, 0}, 1.0f, true,
         90.0f, 0.25f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        MObject light = AddLight(c.type, "light1", c.matrix);
        // The attributes must be in place before the pass, since this delegate does not react to
        // later edits.
        c.set(light);
        delegate.ParseLights();
        const std::shared_ptr<Light> l = Only();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->name, "/light1/light1Shape");
        EXPECT_EQ(l->type, c.kind);
        EXPECT_NEAR(l->size.x, c.size.x, 1e-5f);
        EXPECT_NEAR(l->size.y, c.size.y, 1e-5f);
        EXPECT_NEAR(l->size.z, c.size.z, 1e-5f);
        // The tolerance scales with the expected value because the intensities go down to about
        // 0.027, where a fixed one would be comparatively loose.
        EXPECT_NEAR(l->intensity, c.intensity, 1e-5f * c.intensity);
        EXPECT_EQ(l->spot, c.spot);
        EXPECT_NEAR(l->spotAngle, c.spotAngle, 1e-4f);
        EXPECT_NEAR(l->softness, c.softness, 1e-5f);
    }
}

// Colour, group, shadows, multipliers, temperature and the placement of a
// turned, scaled and moved light in a camera-centred scene.
TEST_F(LightTranslation, PlacementAndEmissionFollowTheLightNode) {
    // The three parts combine as scale, then rotation, then translation, whatever the order of the
    // calls, so the translation is neither scaled nor turned.
    MTransformationMatrix placement;
    const double turn[3] = {90 * kDegree, 0, 0};
    const double scale[3] = {3, 3, 3};
    placement.setScale(scale, MSpace::kTransform);
    placement.setRotation(turn, MTransformationMatrix::kXYZ);
    placement.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    MObject light = AddLight("pointLight", "key", placement.asMatrix());
    fakemaya::SetColor(light, "color", 0.5f, 0.25f, 1.0f);
    fakemaya::SetString(light, "aiAov", "rim");
    fakemaya::SetBool(light, "aiCastShadows", false);
    fakemaya::SetFloat(light, "kestraDiffuseMultiplier", 0.5f);
    fakemaya::SetFloat(light, "kestraSpecularMultiplier", 2.0f);
    fakemaya::SetFloat(light, "kestraCausticMultiplier", 3.0f);
    fakemaya::SetFloat(light, "aiColorTemperature", 3200.0f); // read only when in use
    // Two keys with different values make the intensity animated, which the node checks below rely
    // on.
    fakemaya::SetKey(light, "intensity", 0.0, 1.0);
    fakemaya::SetKey(light, "intensity", 10.0, 2.0);
    delegate.sceneScale = 2.0f;
    delegate.originOffset = {-1.0f, 0.0f, 0.0f};
    delegate.originateCamera = true;
    delegate.ParseLights();
    std::shared_ptr<Light> l = Only();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->color.x, 0.5f);
    EXPECT_EQ(l->color.y, 0.25f);
    EXPECT_EQ(l->color.z, 1.0f);
    EXPECT_EQ(l->group, "rim");
    EXPECT_FALSE(l->castShadow);
    EXPECT_EQ(l->multipliers.x, 0.5f);
    EXPECT_EQ(l->multipliers.y, 2.0f);
    EXPECT_EQ(l->multipliers.z, 3.0f);
    EXPECT_EQ(l->temperature, 0.0f);
    // The position is scaled before the offset is added: x = 1 x 2 - 1 = 1, y = 2 x 2 = 4, z = 3 x
    // 2 = 6. Adding the offset first would give x = 0.
    EXPECT_FLOAT_EQ(l->position.x, 1.0f);
    EXPECT_FLOAT_EQ(l->position.y, 4.0f);
    EXPECT_FLOAT_EQ(l->position.z, 6.0f);
    // A quarter turn about x takes -z to +y and +y to +z; the scale does not
    // reach the directions.
    EXPECT_NEAR(l->dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(l->dir.y, 1.0f, 1e-6f);
    EXPECT_NEAR(l->dir.z, 0.0f, 1e-6f);
    EXPECT_NEAR(l->up.z, 1.0f, 1e-6f);
    EXPECT_NEAR(l->up.y, 0.0f, 1e-6f);
    const auto &root = l->Node(l->name);
    ASSERT_TRUE(root);
    EXPECT_EQ(l->RootName(), l->name);
    EXPECT_TRUE(root->IsAnimated("intensity"));
    // The test puts keys on the intensity alone, yet the position is expected to be marked as
    // animated too.
    EXPECT_TRUE(root->IsAnimated("position"));

    // The temperature was set all along but gave 0 in the first pass; with the switch on, a second
    // pass picks up the same 3200. The light is fetched again to look at the result of that pass.
    fakemaya::SetBool(light, "aiUseColorTemperature", true);
    delegate.ParseLights();
    l = Only();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->temperature, 3200.0f);
}

// The filters of "aiFilters" chain into the light's "light_multiplier" in
// element order; an untranslatable one is skipped and the chain closes
// over it.
TEST_F(LightTranslation, FilterChainLinksTheTranslatableFiltersInElementOrder) {
    struct Case {
        std::string what;
        std::vector<std::pair<unsigned, std::string>> filters; // element, Maya type
        std::vector<std::string> chain;                        // from the root
        std::string skipped;                                   // not in the graph
    };
    const std::vector<Case> cases = {
        {"gobo then decay", {{0, "aiGobo"}, {1, "aiLightDecay"}}, {"filter0", "filter1"}, ""},
        {"element 0 left empty", {{1, "aiGobo"}}, {"filter1"}, ""},
        {"untranslatable between", {{0, "aiGobo"}, {1, "someFilter"}, {2, "aiLightDecay"}}, {"filter0", "filter2"}, "filter1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        MObject light = AddLight("spotLight", "spot");
        // Element 0 exists in all rows, so the row that fills just element 1 has a real but
        // unconnected element in front, which the pass must step over.
        fakemaya::AddArrayElement(light, "aiFilters", 0);
        for (const auto &[element, type] : c.filters) {
            MObject filter = fakemaya::CreateNode(type, "filter" + std::to_string(element));
            // The filter's name carries its element number, so the expected chain can be read
            // directly as element order.
            fakemaya::AddArrayElement(light, "aiFilters", element);
            fakemaya::Connect(filter, "message", light, "aiFilters[" + std::to_string(element) + "]");
        }
        delegate.ParseLights();
        const std::shared_ptr<Light> l = Only();
        ASSERT_TRUE(l);
        // The walk starts at the light's "light_multiplier" and goes on through the "in" of the
        // filter found there. For a gobo and a decay: the light takes filter0.out, filter0 takes
        // filter1.out, and filter1 has no input. With filter1 untranslatable, filter0 takes
        // filter2.out directly.
        std::string head = l->name, port = "light_multiplier";
        for (const std::string &filter : c.chain) {
            const auto &node = l->Node(head);
            ASSERT_TRUE(node) << head;
            const auto link = node->InputLinks().find(port);
            ASSERT_NE(link, node->InputLinks().end()) << head << "." << port;
            EXPECT_EQ(link->second.otherNode, filter);
            EXPECT_EQ(link->second.otherParam, "out");
            head = filter;
            port = "in";
        }
        ASSERT_TRUE(l->Node(head));
        // A link left on the last filter would mean an additional filter or a loop, which the walk
        // above would not notice.
        EXPECT_EQ(l->Node(head)->InputLinks().count(port), 0u) << "the chain ends at " << head;
        if (!c.skipped.empty()) {
            EXPECT_FALSE(l->Node(c.skipped));
        }
    }
}

// A mesh light emits from its "inMesh" source, else from a mesh beside its
// transform; with neither it is left out with a message.
TEST_F(LightTranslation, MeshLightBindsItsMeshOrIsLeftOut) {
    struct Case {
        std::string what;
        bool connected, sibling;
    };
    for (const Case &c : std::vector<Case>{{"inMesh connected", true, false},
                                           {"mesh beside the transform", false, true},
                                           {"no mesh", false, false}}) {
        SCOPED_TRACE(c.what);
        Fresh();
        // The light's transform sits below a group so that a mesh can be its sibling: in the
        // second row "grpShape" hangs under the same group as "aiMeshLight1".
        MObject group = fakemaya::CreateNode("transform", "grp");
        MObject lightTransform = fakemaya::CreateNode("transform", "aiMeshLight1", group);
        MObject light = fakemaya::CreateNode("aiMeshLight", "aiMeshLightShape1", lightTransform);
        fakemaya::SetFloat(light, "inMesh", 0.0f); // the attribute, fed or not
        MObject shape;
        if (c.connected) {
            shape = AddMesh("emitter", CubeData());
            fakemaya::SetVisible(shape, false); // hidden: the light translates it anyway
            fakemaya::Connect(shape, "worldMesh", light, "inMesh");
        } else if (c.sibling) {
            shape = fakemaya::CreateNode("mesh", "grpShape", group);
            fakemaya::SetMeshData(shape, CubeData());
        }
        // Started after the nodes are made, so that the text examined below comes from the pass.
        LogCapture log;
        delegate.ParseLights();
        std::vector<std::shared_ptr<const Light>> lights;
        scene.GetAllLights(lights);
        if (!c.connected && !c.sibling) {
            EXPECT_TRUE(lights.empty());
            EXPECT_NE(log.Text().find("this mesh light doesn't connect to a mesh:/grp/aiMeshLight1/aiMeshLightShape1"),
                      std::string::npos)
                << log.Text();
            // The checks that follow need a light, and this row must not have one.
            continue;
        }
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_EQ(lights[0]->type, Light::MESH);
        const std::string meshId = c.connected ? "/emitter/emitterShape" : "/grp/grpShape";
        // The light refers to its mesh by path, and the same path must find the mesh in the scene,
        // so the light pass has translated it without a mesh pass.
        EXPECT_EQ(lights[0]->sourceId, meshId);
        const auto mesh = scene.GetMesh(meshId);
        ASSERT_TRUE(mesh);
        // Both meshes get the same mask, although the connected one is hidden in Maya and the
        // sibling is visible.
        EXPECT_EQ(mesh->GetVisibilityMask(), 0x20);
    }
}

// Instances, hidden lights, selections and the callbacks of interactive
// mode.
TEST_F(LightTranslation, PassesTakeEachLightOnceAndOnlyFromTakenPaths) {
    MObject grp = fakemaya::CreateNode("transform", "grp");
    MObject spot = AddLight("spotLight", "spot1", MMatrix(), grp);
    MObject other = fakemaya::CreateNode("transform", "other");
    // The shape can now be reached through two transforms, which would give two lights if the pass
    // went by path and not by shape. The one kept has the first path.
    fakemaya::AddParent(spot, other); // a second path to the shape
    MObject hidden = AddLight("pointLight", "hidden1");
    fakemaya::SetVisible(hidden, false);
    fakemaya::SetActiveSelection({});

    SceneDelegate watching{&scene, true};
    // Taken after the delegate is built, so that its own callbacks are not counted and the
    // differences below come from the light passes.
    const size_t before = fakemaya::LiveCallbacks();
    watching.ParseLights();
    std::vector<std::shared_ptr<const Light>> lights;
    scene.GetAllLights(lights);
    ASSERT_EQ(lights.size(), 1u) << "one light: the spot once, the hidden light not";
    EXPECT_EQ(lights[0]->name, "/grp/spot1/spot1Shape");
    EXPECT_EQ(fakemaya::LiveCallbacks() - before, 4u) << "transform and shape of both lights, the hidden one too";
    // If a second pass added to the callbacks without removing the old ones, the difference would
    // grow to 8.
    watching.ParseLights();
    EXPECT_EQ(fakemaya::LiveCallbacks() - before, 4u) << "a pass replaces its callbacks";
    // This is why the hidden light is watched as well: making it visible has to mark the lights,
    // or it would not appear until something else caused a pass.
    fakemaya::SetVisible(hidden, true);
    fakemaya::MarkDirty(hidden);
    // The mask leaves room for other flags that may be pending at the same time.
    EXPECT_EQ(watching.pendingFlags & Scene::MODIFY_LIGHT, uint32_t(Scene::MODIFY_LIGHT));

    struct Case {
        std::string what;
        std::vector<MObject> selected;
        size_t lights;
    };
    // Parent 0 is the transform the shape was created under, not the "other" added later.
    MObject spotTransform = MFnDagNode(spot).parent(0);
    for (const Case &c : std::vector<Case>{{"the group", {grp}, 1},
                                           {"the light's transform", {spotTransform}, 1},
                                           {"the shape alone", {spot}, 0},
                                           {"nothing", {}, 0}}) {
        SCOPED_TRACE(c.what);
        // The selection counts through transforms: the group or the light's own transform brings
        // in the spot, the shape by itself brings in nothing. The zeros after rows with one light
        // also show that a pass removes the lights it does not take.
        fakemaya::SetActiveSelection(c.selected);
        delegate.ParseLightsForSelected();
        scene.GetAllLights(lights);
        EXPECT_EQ(lights.size(), c.lights);
    }
}

} // namespace
} // namespace orvane::test
