// Materials bound to geometry subsets as UsdShade defines them: a face in a
// subset of the "materialBind" family takes the subset's material, a face
// in none the mesh's own binding (its display colour where it binds none),
// and a subset of another family binds nothing. Three diffuse faces in a
// row under a white dome of radiance 1 each read the albedo of the material
// they take (a furnace), on both of UsdImaging's paths.

#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

const compute::float3 red{0.8f, 0.1f, 0.1f}, green{0.1f, 0.8f, 0.1f}, blue{0.1f, 0.1f, 0.8f};
const compute::float3 display{0.3f, 0.5f, 0.7f};

std::string Colour(const compute::float3 &c) { return Vec(c.x, c.y, c.z); }

// A diffuse material /World/<name> of albedo `c`.
std::string Look(const std::string &name, const compute::float3 &c) {
    return Material(name, Lambert("        color3f inputs:diffuseColor = " + Colour(c) + "\n"));
}

// A subset of `family` over `faces`, bound to /World/<look> when one is
// named.
std::string Subset(const std::string &name, const std::string &faces, const std::string &look,
                   const std::string &family = "materialBind") {
    std::string text = "    def GeomSubset \"" + name + "\"";
    if (!look.empty()) text += " (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )";
    text += "\n    {\n        uniform token elementType = \"face\"\n"
            "        uniform token familyName = \"" + family + "\"\n"
            "        int[] indices = [" + faces + "]\n";
    if (!look.empty()) text += "        rel material:binding = </World/" + look + ">\n";
    return text + "    }\n";
}

// Three unit quads in a row along x (face f over [f - 1.5, f - 0.5]),
// facing the camera, with the display colour, bound to /World/<look> when
// one is named, and the subsets.
std::string Row(const std::string &look, const std::string &subsets) {
    std::string text = "def Mesh \"row\"";
    if (!look.empty()) text += " (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)";
    text += "\n{\n    int[] faceVertexCounts = [4, 4, 4]\n"
            "    int[] faceVertexIndices = [0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6]\n"
            "    point3f[] points = [(-1.5, -0.5, 0), (-0.5, -0.5, 0), (0.5, -0.5, 0), (1.5, -0.5, 0), "
            "(-1.5, 0.5, 0), (-0.5, 0.5, 0), (0.5, 0.5, 0), (1.5, 0.5, 0)]\n"
            "    color3f[] primvars:displayColor = [" + Colour(display) + "]\n";
    if (!look.empty()) text += "    rel material:binding = </World/" + look + ">\n";
    return text + subsets + "}\n";
}

struct SubsetCase {
    const char *what;
    std::string mesh;
    compute::float3 faces[3];
    const char *warning = nullptr; // a warning the scene-index path gives
};

class GeomSubsetMaterials : public HydraPopulationTest {};

TEST_P(GeomSubsetMaterials, EachFaceReadsTheMaterialItsSubsetOrItsMeshBinds) {
    const std::string looks = Look("red", red) + Look("green", green) + Look("blue", blue);
    const std::vector<SubsetCase> cases = {
        {"subsets over two faces of a mesh bound to green",
         Row("green", Subset("a", "0", "red") + Subset("b", "1", "blue")), {red, blue, green}},
        {"the mesh's only subset", Row("green", Subset("a", "1", "blue")), {green, blue, green}},
        {"subsets on a mesh that binds no material", Row("", Subset("a", "2", "red")), {display, display, red}},
        {"a subset of faces in no order, one face in none", Row("green", Subset("a", "2, 0", "blue")),
         {blue, green, blue}},
        {"a subset bound to a material that is not there shows the display colour",
         Row("green", Subset("a", "0", "missing") + Subset("b", "1", "blue")), {display, blue, green},
         "/World/row/a binds the material /World/missing, which is not there"},
    };
    for (const SubsetCase &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::vector<compute::float4> picture = Render(Stage(Dome() + c.mesh + looks), GetParam());
        for (int f = 0; f < 3; ++f) {
            SCOPED_TRACE("face " + std::to_string(f));
            // A tenth of a unit in from the face's edges.
            ExpectReads(Measure(picture, hydra_scene::cameraZ, f - 1.4, f - 0.6, -0.4, 0.4), c.faces[f]);
        }
        if (c.warning && GetParam() == usd::Population::SceneIndices) {
            EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, GeomSubsetMaterials,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
