// A plane with a Lambert shading group under a Maya area light, rendered
// through the plug-in's render command: it agrees with the same plane,
// material and rect light built through the core's API, and the plane's
// centre shows the Lambert colour over pi times the light's irradiance.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "RenderCore/Support/ReferenceRender.h"

#include "Scene/Light.h"
#include "Scene/ShaderGraph/GraphMaterial.h"

#include <cmath>

namespace orvane::test {
namespace {

const compute::float3 kEye{0.0f, 0.0f, 4.0f};
const compute::float3 kColor{0.6f, 0.45f, 0.3f};
constexpr float kIntensity = 3.0f;
constexpr double kHeight = 3.0; // of the light above the plane
constexpr double kPi = 3.14159265358979323846;

// A square plane of side 4 at z = 0 facing +z: it fills the camera's view.
fakemaya::MeshData PlaneData() {
    fakemaya::MeshData m;
    m.points = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    m.counts = {4};
    m.vertices = {0, 1, 2, 3};
    return m;
}

// Irradiance under the centre of a square emitter of side `side` and
// radiance 1 at height h: four corner rectangles of the closed form.
double SquareIrradiance(double side, double h) {
    const double a = 0.5 * side / h;
    const double s = std::sqrt(1.0 + a * a);
    return 4.0 * (a / s) * std::atan(a / s);
}

class LitPlaneEndToEnd : public MayaPluginTest {};

TEST_F(LitPlaneEndToEnd, LambertPlaneUnderAreaLightAgreesWithTheCoreAndTheClosedForm) {
    Globals();
    AddCamera("camera1", kEye);
    MObject plane = AddMesh("plane1", PlaneData());
    MObject group = fakemaya::CreateNode("shadingEngine", "lambert1SG");
    MObject lambert = fakemaya::CreateNode("lambert", "lambert1");
    fakemaya::SetColor(lambert, "color", kColor.x, kColor.y, kColor.z);
    fakemaya::Connect(lambert, "outColor", group, "surfaceShader");
    fakemaya::AssignShadingGroup(plane, group);
    // Maya's area light faces its -z: straight down from above the plane;
    // unit scale makes it 2 x 2.
    MObject lightTransform = fakemaya::CreateNode("transform", "areaLight1");
    fakemaya::SetMatrix(lightTransform, Translation(0, 0, kHeight));
    MObject light = fakemaya::CreateNode("areaLight", "areaLightShape1", lightTransform);
    fakemaya::SetFloat(light, "intensity", kIntensity);
    fakemaya::SetColor(light, "color", 1.0f, 1.0f, 1.0f);

    ASSERT_TRUE(RenderFrame(64, 64, "camera1"));
    const std::vector<compute::float4> shown = RenderViewImage();
    ASSERT_EQ(shown.size(), 64u * 64u);

    ReferenceRenderRequest reference;
    reference.build = [](MegaKernelRender &render) {
        std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("lambert1");
        const auto &node = material->CreateNode("lambert", "lambert1");
        ASSERT_TRUE(node);
        node->SetValue("color", kColor, false);
        material->SetRoot("lambert1");
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(material));
        }
        render.AddSquareZ("plane", 0.0f, 2.0f, compute::float3{0.0f, 0.0f, 1.0f}, "lambert1");
        render.AddRectLight("key", compute::float3{0.0f, 0.0f, float(kHeight)}, compute::float3{0.0f, 0.0f, -1.0f},
                            compute::float3{0.0f, 1.0f, 0.0f}, 2.0f, 2.0f, compute::float3{kIntensity});
    };
    reference.camera = HandBuiltCamera(kEye);
    ExpectPairedImagesAgree(ReferenceRender(reference), shown);

    // The centre 4 x 4 pixels see the plane within 0.1 of its centre, where
    // the irradiance is within 0.2 % of its central value.
    const double expected = kIntensity * SquareIrradiance(2.0, kHeight) / kPi;
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0, sum2 = 0.0;
        for (int y = 30; y < 34; ++y)
            for (int x = 30; x < 34; ++x) {
                const double v = shown[size_t(y) * 64 + x][k];
                sum += v;
                sum2 += v * v;
            }
        const double mean = sum / 16.0;
        const double error = std::sqrt(std::max(0.0, sum2 / 16.0 - mean * mean) / 15.0);
        EXPECT_NEAR(mean, kColor[k] * expected, 4.0 * error + 0.01 * kColor[k] * expected) << "channel " << k;
    }
    EXPECT_TRUE(fakemaya::OffMainThreadCalls().empty());
}

} // namespace
} // namespace orvane::test
