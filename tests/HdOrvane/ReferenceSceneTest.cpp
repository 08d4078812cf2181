// Stages that reach the core through more of Hydra than one mesh and one
// light (instancing, basis curves, light linking), each rendered through real Hydra and
// compared with the same picture built through the core's own Scene API and
// rendered by the reference render, through either of UsdImaging's two ways
// into the render index.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include "RenderCore/Support/ReferenceRender.h"
#include "Scene/Curve.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

using namespace hydra_scene;

// A stage whose picture is the quad of the end-to-end scene under its light
// scaled by `referenceLight`, and what `more` adds through the Scene API:
// the reference renders exactly that.
struct ReferenceCase {
    const char *what;
    std::string stage;
    float referenceLight;
    std::function<void(MegaKernelRender &)> more;
};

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
        {"a point instancer", StageAround(pointInstancer), 1.0f, {}},
        {"native instances", StageAround(nativeInstances), 1.0f, {}},
        {"basis curves", StageText({}, CurvesText()), 1.0f, AddReferenceCurves},
        {"a light linked to the quad", StageText({}, linkedToQuad), 2.0f, {}},
        {"a light linked to nothing", StageText({}, linkedToNothing), 1.0f, {}},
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
            AddReferenceQuadAndLight(render, {}, c.referenceLight);
            if (c.more) c.more(render);
        };
        SetReferenceView(request);
        ExpectPairedImagesAgree(ReferenceRender(request), hydra);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, HydraReferenceScene,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
