// One upright image, a colour per quarter, on the end-to-end scene's quad
// whose st (0, 0) is its lower-left corner: every way a texture reaches the
// core shows each quarter of the image in the same quarter of the quad, as
// USD (and MaterialX, and every host) puts uv (0, 0) at the image's
// lower-left corner: UsdUVTexture and a MaterialX image node through
// Hydra's two paths, and the core's own Scene API, each with one material
// (a plan per material) and among 129 (the table of the uber material path).

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"
#include "Support/TexturedStage.h"

#include "RenderCore/Support/QuarterTexture.h"
#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Mesh.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace hydra_scene;

// 128 more materials, each on a small mesh far behind the camera (facing
// away from the scene): with the quad's, 129 materials, which the core
// shades from the uber material table.
constexpr int kMoreMaterials = 128;

std::string MoreMaterialsText() {
    std::string text;
    for (int i = 0; i < kMoreMaterials; ++i) {
        const std::string name = "extra" + std::to_string(i);
        text += "def Material \"" + name + "\"\n{\n"
                "    token outputs:surface.connect = </World/" + name + "/surface.outputs:surface>\n"
                "    def Shader \"surface\"\n    {\n"
                "        uniform token info:id = \"UsdPreviewSurface\"\n"
                "        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)\n"
                "        token outputs:surface\n    }\n}\n";
        const std::string x = std::to_string(0.01f * float(i));
        text += "def Mesh \"" + name + "_mesh\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                "    int[] faceVertexCounts = [3]\n    int[] faceVertexIndices = [0, 1, 2]\n"
                "    point3f[] points = [(" + x + ", 0, 50), (" + x + ", 0.01, 50), (" + x + ", 0, 50.01)]\n"
                "    rel material:binding = </World/" + name + ">\n}\n";
    }
    return text;
}

void AddMoreReferenceMaterials(MegaKernelRender &render) {
    for (int i = 0; i < kMoreMaterials; ++i) {
        const std::string name = "extra" + std::to_string(i);
        render.AddMaterial(name, SurfaceSpec{});
        const float x = 0.01f * float(i);
        render.AddQuad(name + "_mesh",
                       {float3{x, 0, 50}, float3{x, 0.01f, 50}, float3{x, 0.01f, 50.01f}, float3{x, 0, 50.01f}},
                       float3{1, 0, 0}, name);
    }
}

struct OrientationCase {
    const char *what;
    std::string material; // the quad's material prim
    bool many;            // among 129 materials
};

class TextureOrientation : public HydraPopulationTest {};

TEST_P(TextureOrientation, EveryPathShowsTheImageUpright) {
    const std::string preview = TexturedMaterialText(QuartersTexture());
    const std::string materialX = MaterialXTexturedMaterialText(QuartersTexture(), "look");
    for (const OrientationCase &c : {OrientationCase{"UsdUVTexture", preview, false},
                                     OrientationCase{"UsdUVTexture among 129 materials", preview, true},
                                     OrientationCase{"a MaterialX image node", materialX, false}}) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(StageText("/World/look", c.material + (c.many ? MoreMaterialsText() : ""),
                                                     QuadStText())),
                             GetParam());
        const std::vector<compute::float4> picture = RenderThroughHydra(session);
        if (c.many) {
            std::vector<std::shared_ptr<const Material>> materials;
            session.CoreScene().GetAllMaterials(materials);
            EXPECT_GT(materials.size(), 128u) << "the table path needs 129 materials";
        }
        ExpectUprightQuarters(picture, size, 12, 52);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, TextureOrientation,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

// The same through the Scene API: uv (0, 0) at the quad's lower-left corner
// reads the image's lower-left quarter, with a plan per material and from
// the uber material table alike.
TEST(TextureOrientationSceneApi, UvZeroIsTheImagesLowerLeftCorner) {
    for (bool many : {false, true}) {
        SCOPED_TRACE(many ? "among 129 materials" : "one material");
        ReferenceRenderRequest request;
        request.build = [many](MegaKernelRender &render) {
            AddReferenceQuadAndLight(render, "look");
            AddReferenceTexturedLook(render, QuartersTexture());
            if (many) AddMoreReferenceMaterials(render);
        };
        SetReferenceView(request);
        ExpectUprightQuarters(ReferenceRender(request), size, 12, 52);
    }
}

} // namespace
} // namespace orvane::test
