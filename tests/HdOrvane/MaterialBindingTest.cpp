// Material bindings of every purpose and collection bindings reach the
// delegate as UsdShade resolves them for a renderer of the full purpose: a
// "full" binding over the all-purpose one (nearer or farther up), a
// "preview" binding passed over, and collections that bind by membership
// (included directly or by an ancestor), with the binding strength weighed
// against a prim's own binding, and a collection binding of the full
// purpose. Six diffuse quads under a uniform white dome of radiance 1 each
// read the albedo (a furnace) of the material that
// UsdShadeMaterialBindingAPI::ComputeBoundMaterial binds for the full
// purpose, computed here from the stage, on both of UsdImaging's paths; so
// do they after the stage's collection bindings are edited.

#include "Support/PreviewStages.h"

#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>
#include <pxr/usd/usdShade/shader.h>
#include <pxr/usd/usdShade/tokens.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using namespace preview;

// A quad of side 0.8 about (x, y) at z = 0, with `rels` (its bindings) inside
// its definition.
std::string BoundQuad(const std::string &name, double x, double y, const std::string &rels) {
    std::string text = "def Mesh \"" + name + "\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                       "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
                       "    point3f[] points = [" + Vec(x - 0.4, y - 0.4, 0) + ", " + Vec(x + 0.4, y - 0.4, 0) + ", " +
                       Vec(x + 0.4, y + 0.4, 0) + ", " + Vec(x - 0.4, y + 0.4, 0) + "]\n";
    return text + rels + "}\n";
}

// A binding relationship of the name (after "material:binding") to
// /World/<look>, of the strength given (the default when null).
std::string Bind(const std::string &suffix, const std::string &look, const char *strength = nullptr) {
    std::string text = "    rel material:binding" + suffix + " = </World/" + look + ">";
    if (strength) text += std::string(" (\n        bindMaterialAs = \"") + strength + "\"\n    )";
    return text + "\n";
}

// A collection binding of /World/Group's collection to /World/<look>.
std::string BindCollection(const std::string &purpose, const std::string &collection, const std::string &look,
                           const char *strength = nullptr) {
    std::string text = "    rel material:binding:collection:" + purpose + collection + " = [</World/Group.collection:" +
                       collection + ">, </World/" + look + ">]";
    if (strength) text += std::string(" (\n        bindMaterialAs = \"") + strength + "\"\n    )";
    return text + "\n";
}

std::string Looks() {
    const auto look = [](const char *name, const char *colour) {
        return Material(name, Lambert(std::string("        color3f inputs:diffuseColor = ") + colour + "\n"));
    };
    return look("Red", "(0.8, 0.1, 0.1)") + look("Green", "(0.1, 0.7, 0.1)") + look("Blue", "(0.1, 0.1, 0.8)") +
           look("Yellow", "(0.7, 0.6, 0.05)") + Dome();
}

// The quads' centres: two rows of three.
constexpr double kX[] = {-1.1, 0.0, 1.1, -1.1, 0.0, 1.1};
constexpr double kY[] = {0.6, 0.6, 0.6, -0.6, -0.6, -0.6};

struct BindingStage {
    const char *what;
    std::string prims;
    // The quads, in the order of their centres.
    std::vector<std::string> quads;
};

// Direct bindings of the three purposes.
BindingStage Purposes() {
    std::string s = Looks();
    s += BoundQuad("allAndFull", kX[0], kY[0], Bind("", "Red") + Bind(":full", "Green"));
    s += BoundQuad("allOnly", kX[1], kY[1], Bind("", "Red"));
    s += BoundQuad("fullAndPreview", kX[2], kY[2], Bind(":full", "Green") + Bind(":preview", "Blue"));
    s += BoundQuad("allAndPreview", kX[3], kY[3], Bind("", "Red") + Bind(":preview", "Blue"));
    // A full binding on the parent, an all-purpose one on the quad.
    s += "def Xform \"fullParent\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n" + Bind(":full", "Green") +
         BoundQuad("quad", kX[4], kY[4], Bind("", "Red")) + "}\n";
    // A stronger all-purpose binding on the parent, a full one on the quad.
    s += "def Xform \"strongParent\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n" +
         Bind("", "Blue", "strongerThanDescendants") + BoundQuad("quad", kX[5], kY[5], Bind(":full", "Red")) + "}\n";
    return {"direct bindings of each purpose", s,
            {"/World/allAndFull", "/World/allOnly", "/World/fullAndPreview", "/World/allAndPreview",
             "/World/fullParent/quad", "/World/strongParent/quad"}};
}

// Collection bindings on /World/Group.
BindingStage Collections() {
    std::string s = Looks();
    s += "def Xform \"Group\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\", \"CollectionAPI:set\", "
         "\"CollectionAPI:strong\", \"CollectionAPI:fullset\"]\n)\n{\n"
         "    rel collection:set:includes = [</World/Group/a>, </World/Group/c>, </World/Group/d>, </World/Group/e>, "
         "</World/Group/sub>]\n"
         "    rel collection:strong:includes = </World/Group/d>\n"
         "    rel collection:fullset:includes = </World/Group/e>\n" +
         BindCollection("", "set", "Blue") + BindCollection("", "strong", "Green", "strongerThanDescendants") +
         BindCollection("full:", "fullset", "Yellow");
    s += BoundQuad("a", kX[0], kY[0], "");                  // a member, bound by nothing else
    s += BoundQuad("b", kX[1], kY[1], Bind("", "Red"));     // no member: its own binding
    s += BoundQuad("c", kX[2], kY[2], Bind("", "Red"));     // a member whose own binding is nearer
    s += BoundQuad("d", kX[3], kY[3], Bind("", "Red"));     // a member of a stronger collection binding
    s += BoundQuad("e", kX[4], kY[4], "");                  // a member of the full purpose's collection too
    s += "def Xform \"sub\"\n{\n" + BoundQuad("f", kX[5], kY[5], "") + "}\n"; // a member by its parent
    s += "}\n";
    return {"collection bindings", s,
            {"/World/Group/a", "/World/Group/b", "/World/Group/c", "/World/Group/d", "/World/Group/e",
             "/World/Group/sub/f"}};
}

// The diffuse colour of the material UsdShade binds to the prim for the full
// purpose; none when it binds none.
bool BoundColour(const UsdStageRefPtr &stage, const std::string &path, std::string &material, GfVec3f &colour) {
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath(path));
    const UsdShadeMaterial bound = UsdShadeMaterialBindingAPI(prim).ComputeBoundMaterial(UsdShadeTokens->full);
    if (!bound) return false;
    material = bound.GetPath().GetString();
    const UsdShadeShader surface = bound.ComputeSurfaceSource();
    return surface && surface.GetInput(TfToken("diffuseColor")).Get(&colour);
}

// Each quad's middle 0.5 x 0.5 (10 x 10 pixels) reads the albedo of the
// material UsdShade binds to it now.
void ExpectEachQuadReadsItsMaterial(const UsdStageRefPtr &stage, const std::vector<std::string> &quads,
                                    const std::vector<compute::float4> &picture) {
    ASSERT_EQ(picture.size(), size_t(hydra_scene::size) * hydra_scene::size);
    for (size_t k = 0; k < quads.size(); ++k) {
        std::string material;
        GfVec3f colour;
        ASSERT_TRUE(BoundColour(stage, quads[k], material, colour)) << quads[k];
        SCOPED_TRACE(quads[k] + " bound to " + material);
        const Region region =
            Measure(picture, hydra_scene::cameraZ, kX[k] - 0.25, kX[k] + 0.25, kY[k] - 0.25, kY[k] + 0.25);
        ExpectReads(region, {colour[0], colour[1], colour[2]}, 0.01);
    }
}

class MaterialBindings : public HydraPopulationTest {};

TEST_P(MaterialBindings, EachPrimReadsTheMaterialUsdShadeBindsForTheFullPurpose) {
    for (const BindingStage &stage : {Purposes(), Collections()}) {
        SCOPED_TRACE(stage.what);
        const std::string text = Stage(stage.prims);
        ExpectEachQuadReadsItsMaterial(StageFromText(text), stage.quads, Render(text, GetParam()));
    }
}

TEST_P(MaterialBindings, AnEditedCollectionBindingRebindsItsMembers) {
    const BindingStage stage = Collections();
    HydraSession session(StageFromText(Stage(stage.prims)), GetParam());
    hydra_scene::UseReferenceSettings(session);
    session.Render(hydra_scene::size, hydra_scene::size);
    // The collection of a, e and f (by its parent) binds yellow now, and d
    // leaves the stronger one.
    const UsdPrim group = session.Stage()->GetPrimAtPath(SdfPath("/World/Group"));
    ASSERT_TRUE(group.GetRelationship(TfToken("material:binding:collection:set"))
                    .SetTargets({SdfPath("/World/Group.collection:set"), SdfPath("/World/Yellow")}));
    ASSERT_TRUE(group.GetRelationship(TfToken("collection:strong:includes")).ClearTargets(true));
    const std::vector<compute::float4> picture = session.Render(hydra_scene::size, hydra_scene::size);
    ExpectEachQuadReadsItsMaterial(session.Stage(), stage.quads, picture);
}

INSTANTIATE_TEST_SUITE_P(Population, MaterialBindings,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
