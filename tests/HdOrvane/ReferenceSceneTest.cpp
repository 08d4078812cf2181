// Stages that reach the core through more of Hydra than one mesh and one
// light (instancing, basis curves, a textured material, light linking), each
// rendered through real Hydra and compared with the same picture built
// through the core's own Scene API and rendered by the reference render,
// through either of UsdImaging's two ways into the render index.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Internal/Support/TempFolder.h"
#include "Scene/Curve.h"
#include "Scene/Mesh.h"
#include "Scene/Primvar.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <pixkit/Image.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

using namespace hydra_scene;

// A stage whose picture is the quad of the end-to-end scene (of the
// material `material`, the default when empty) under its light scaled by
// `referenceLight`, and what `more` adds through the Scene API: the
// reference renders exactly that. `shows`, when set, checks what the
// delegate's picture itself must show, so that the two cannot agree on a
// picture that lost what the stage asks for.
struct ReferenceCase {
    const char *what;
    std::string stage;
    float referenceLight;
    std::function<void(MegaKernelRender &)> more;
    std::string material;
    std::function<void(const std::vector<compute::float4> &)> shows;
};

// A checker texture of 8 x 8 texels in two colours, written once per test
// program; the quad's st runs over it once.
const std::string &CheckerTexture() {
    static const TempFolder folder;
    static const std::string path = [] {
        image::RawImageData texture;
        texture.width = texture.height = 8;
        texture.fileChannels = 4;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                const bool odd = ((x / 2 + y / 2) % 2) != 0;
                for (uint8_t v : {uint8_t(odd ? 230 : 40), uint8_t(odd ? 60 : 120), uint8_t(odd ? 30 : 220), uint8_t(255)})
                    texture.pixels.push_back(v);
            }
        const std::string file = folder.Path("checker.png");
        EXPECT_TRUE(image::SaveImage(file, texture, 4u, 1u)) << file;
        return file;
    }();
    return path;
}

// A UsdPreviewSurface whose diffuse colour is the checker texture, read at
// the quad's st, and the quad's st at its corners.
std::string TexturedMaterialText() {
    return "def Material \"look\"\n{\n"
           "    token outputs:surface.connect = </World/look/surface.outputs:surface>\n"
           "    def Shader \"surface\"\n    {\n"
           "        uniform token info:id = \"UsdPreviewSurface\"\n"
           "        color3f inputs:diffuseColor.connect = </World/look/texture.outputs:rgb>\n"
           "        token outputs:surface\n    }\n"
           "    def Shader \"texture\"\n    {\n"
           "        uniform token info:id = \"UsdUVTexture\"\n"
           "        asset inputs:file = @" + CheckerTexture() + "@\n"
           "        float2 inputs:st.connect = </World/look/reader.outputs:result>\n"
           "        float3 outputs:rgb\n    }\n"
           "    def Shader \"reader\"\n    {\n"
           "        uniform token info:id = \"UsdPrimvarReader_float2\"\n"
           "        string inputs:varname = \"st\"\n"
           "        float2 outputs:result\n    }\n}\n";
}
constexpr float quadSt[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
std::string QuadStText() {
    std::string st;
    for (const auto &c : quadSt) st += (st.empty() ? "(" : ", (") + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ")";
    return "    texCoord2f[] primvars:st = [" + st + "] (\n        interpolation = \"vertex\"\n    )\n";
}

// The material the delegate makes of it (a standard surface whose base
// colour is the texture) and the quad's "uv".
void AddReferenceTexturedLook(MegaKernelRender &render) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("look");
    ASSERT_TRUE(material->CreateNode("standard_surface", "surface"));
    const auto &texture = material->CreateNode("tex2d", "texture");
    ASSERT_TRUE(texture);
    texture->SetValue("texture", CheckerTexture(), false);
    // UsdUVTexture's source colour space defaults to "auto": sRGB for 8-bit
    // files.
    texture->SetValue("space", std::string("auto"), false);
    material->ConnectNodes("texture", "out", "surface", "base_color");
    material->SetRoot("surface");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddMaterial(std::move(material));
    // As the delegate does for every material it hands over: without this
    // the texture is never loaded and the quad shows the node's fallback.
    ASSERT_TRUE(render.GetScene().ApplyMaterialResource("look"));
    render.GetScene().FinishLoading();
    const std::shared_ptr<Mesh> quad = render.GetScene().GetMesh("quad");
    ASSERT_NE(quad, nullptr);
    Primvar uv(PrimvarVaryingType::PerVertex, PrimvarDataType::Float2, 4);
    float *out = uv.Elements<float>();
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = quadSt[i][0];
        out[2 * i + 1] = quadSt[i][1];
    }
    quad->primvars["uv"] = std::move(uv);
}

// Three straight strands across the quad, in front of it, 0.1 wide: as USD
// basis curves and as the core curve the delegate makes of them (control
// points with the radius in w, resampled to at most 8 per strand).
constexpr float strandYs[] = {-0.5f, 0.0f, 0.5f};
constexpr float strandZ = 0.3f, strandWidth = 0.1f;

std::string CurvesText() {
    std::string points;
    for (float y : strandYs)
        for (float x : {-1.0f, -0.3f, 0.3f, 1.0f})
            points += (points.empty() ? "(" : ", (") + std::to_string(x) + ", " + std::to_string(y) + ", " +
                      std::to_string(strandZ) + ")";
    return "def BasisCurves \"strands\"\n{\n"
           "    uniform token type = \"linear\"\n"
           "    int[] curveVertexCounts = [4, 4, 4]\n"
           "    point3f[] points = [" + points + "]\n"
           "    float[] widths = [" + std::to_string(strandWidth) + "] (\n        interpolation = \"constant\"\n    )\n}\n";
}

void AddReferenceCurves(MegaKernelRender &render) {
    auto curve = std::make_shared<Curve>("/World/strands");
    for (float y : strandYs) {
        for (float x : {-1.0f, -0.3f, 0.3f, 1.0f}) curve->controlPoints.push_back({x, y, strandZ, 0.5f * strandWidth});
        curve->strandSizes.push_back(4u);
    }
    curve->motionTransforms.emplace(0.0f, TransformMatrix{});
    curve->Resample(8);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddCurve(std::move(curve));
}

// The quad's right or left half (|x| <= 0.5 about the origin), as a
// prototype or an instance's mesh.
std::string HalfQuadText(const std::string &name) {
    return "def Mesh \"" + name + "\"\n{\n"
           "    int[] faceVertexCounts = [4]\n"
           "    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(-0.5, -1, 0), (0.5, -1, 0), (0.5, 1, 0), (-0.5, 1, 0)]\n}\n";
}

// A prim of the native instances: an instanceable reference to the half
// quad, moved by `x`.
std::string InstanceText(const std::string &name, float x) {
    return "def Xform \"" + name + "\" (\n    instanceable = true\n    prepend references = </World/half_source>\n)\n{\n"
           "    double3 xformOp:translate = (" + std::to_string(x) + ", 0, 0)\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// The checker itself on the quad: the pixels at the middle of two
// neighbouring cells near its centre, one of each colour (which is which
// does not matter here), are the one red and the other blue, as the texels.
void ExpectCheckerShows(const std::vector<compute::float4> &picture) {
    ASSERT_EQ(picture.size(), size_t(size) * size);
    // 20 pixels per scene unit about the film's centre (rows from its lower
    // edge): cells 1 and 2 along u of row 1 along v, each 2.5 pixels wide.
    auto at = [&picture](int x, int y) {
        compute::float4 sum{0.0f};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum = sum + picture[size_t(y + dy) * size + size_t(x + dx)];
        return sum;
    };
    const compute::float4 first = at(27, 27), second = at(37, 27);
    EXPECT_NE(first.x > first.z, second.x > second.z)
        << "(" << first.x << ", " << first.y << ", " << first.z << ") next to (" << second.x << ", " << second.y
        << ", " << second.z << ")";
}

std::vector<ReferenceCase> Cases() {
    // Two instances of the half quad, side by side, make the whole quad.
    const std::string pointInstancer =
        "def PointInstancer \"instancer\"\n{\n"
        "    rel prototypes = [</World/instancer/prototypes/half>]\n"
        "    int[] protoIndices = [0, 0]\n"
        "    point3f[] positions = [(-0.5, 0, 0), (0.5, 0, 0)]\n"
        "    def Scope \"prototypes\"\n    {\n" + HalfQuadText("half") + "    }\n}\n";
    const std::string nativeInstances = "class Xform \"half_source\"\n{\n" + HalfQuadText("mesh") + "}\n" +
                                        InstanceText("left", -0.5f) + InstanceText("right", 0.5f);
    // A second light at the first one's place: linked to the quad it doubles
    // the light; linked to nothing it adds none.
    const std::string linkedToQuad = LightText(1.0f, "second",
                                               "    uniform bool collection:lightLink:includeRoot = 0\n"
                                               "    rel collection:lightLink:includes = </World/quad>\n");
    const std::string linkedToNothing =
        LightText(4.0f, "second", "    uniform bool collection:lightLink:includeRoot = 0\n");
    return {
        {"a point instancer", StageAround(pointInstancer), 1.0f, {}, {}, {}},
        {"native instances", StageAround(nativeInstances), 1.0f, {}, {}, {}},
        {"basis curves", StageText({}, CurvesText()), 1.0f, AddReferenceCurves, {}, {}},
        {"a textured material", StageText("/World/look", TexturedMaterialText(), QuadStText()), 1.0f,
         AddReferenceTexturedLook, "look", ExpectCheckerShows},
        {"a light linked to the quad", StageText({}, linkedToQuad), 2.0f, {}, {}, {}},
        {"a light linked to nothing", StageText({}, linkedToNothing), 1.0f, {}, {}, {}},
    };
}

class HydraReferenceScene : public HydraPopulationTest {};

TEST_P(HydraReferenceScene, EachStageAgreesWithItsReferenceRender) {
    for (const ReferenceCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        std::vector<compute::float4> hydra;
        {
            HydraSession session(StageFromText(c.stage), GetParam());
            hydra = RenderThroughHydra(session);
        }
        ReferenceRenderRequest request;
        request.build = [&c](MegaKernelRender &render) {
            AddReferenceQuadAndLight(render, c.material, c.referenceLight);
            if (c.more) c.more(render);
        };
        SetReferenceView(request);
        if (c.shows) c.shows(hydra);
        ExpectPairedImagesAgree(ReferenceRender(request), hydra);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, HydraReferenceScene,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
