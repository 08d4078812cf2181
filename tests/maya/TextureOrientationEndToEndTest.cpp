// A Maya plane whose uv set has (0, 0) at its lower-left corner, v pointing
// up as Maya's does, shaded by a Lambert whose colour is a file texture of
// an upright image (a colour per quarter), rendered through the plug-in's
// render command: each quarter of the plane shows its own quarter of the
// image, the right way up.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "RenderCore/Support/QuarterTexture.h"

namespace orvane::test {
namespace {

const compute::float3 kEye{0.0f, 0.0f, 4.0f};

// A square of side 2 at z = 0 facing +z, its uvs at its corners.
fakemaya::MeshData UvPlaneData() {
    fakemaya::MeshData m;
    m.points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    m.counts = {4};
    m.vertices = {0, 1, 2, 3};
    fakemaya::UVSet uv;
    uv.name = "map1";
    uv.u = {0, 1, 1, 0};
    uv.v = {0, 0, 1, 1};
    uv.counts = {4};
    uv.ids = {0, 1, 2, 3};
    m.uvSets = {uv};
    return m;
}

class TextureOrientationEndToEnd : public MayaPluginTest {};

TEST_F(TextureOrientationEndToEnd, FileTextureShowsUprightOnTheUvs) {
    Globals();
    AddCamera("camera1", kEye);
    MObject plane = AddMesh("plane1", UvPlaneData());
    MObject group = fakemaya::CreateNode("shadingEngine", "lambert1SG");
    MObject lambert = fakemaya::CreateNode("lambert", "lambert1");
    fakemaya::SetColor(lambert, "color", 0.5f, 0.5f, 0.5f);
    MObject file = fakemaya::CreateNode("file", "file1");
    fakemaya::SetColor(file, "outColor", 0, 0, 0);
    fakemaya::SetString(file, "fileTextureName", QuartersTexture());
    fakemaya::SetString(file, "computedFileTextureNamePattern", QuartersTexture());
    fakemaya::SetString(file, "fileTextureNamePattern", QuartersTexture());
    ASSERT_TRUE(fakemaya::Connect(file, "outColor", lambert, "color"));
    fakemaya::Connect(lambert, "outColor", group, "surfaceShader");
    fakemaya::AssignShadingGroup(plane, group);
    MObject lightTransform = fakemaya::CreateNode("transform", "areaLight1");
    fakemaya::SetMatrix(lightTransform, Translation(0, 0, 3));
    MObject light = fakemaya::CreateNode("areaLight", "areaLightShape1", lightTransform);
    fakemaya::SetFloat(light, "intensity", 3.0f);
    fakemaya::SetColor(light, "color", 1.0f, 1.0f, 1.0f);

    ASSERT_TRUE(RenderFrame(64, 64, "camera1"));
    // A 35 mm lens and a film of one inch see 1.45 units either side at
    // 4 units: the plane covers pixels 10 to 54.
    ExpectUprightQuarters(RenderViewImage(), 64, 10, 54);
}

} // namespace
} // namespace orvane::test
