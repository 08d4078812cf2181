// An "orv:cell_noise" node made in Houdini feeds the base colour of a
// MaterialX standard surface; the network, written into a USD stage as
// Solaris authors it, reaches the Hydra delegate through real UsdImaging
// and is rendered on a quad under a rect light, and agrees with the same
// quad whose material, built through the core's API, is a
// "standard_surface" fed by a "cell_noise" node of the values set in
// Houdini. The values are all off their defaults, so a parameter renamed in
// the operator or in the mapping tables changes the image.

#include "SolarisNetwork.h"

#include "HdOrvane/Support/EndToEndScene.h"
#include "HdOrvane/Support/HydraSession.h"

#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <gtest/gtest.h>

namespace orvhou::test {
namespace {

using namespace orvane;
using namespace orvane::test;
using namespace orvane::test::hydra_scene;

const char *const materialPath = "/World/noisy";
const compute::float3 tiling{6.0f, 5.0f, 4.0f};
constexpr float amplitude = 0.7f;
constexpr int octaves = 3;
const char *const pattern = "worley1";

class CellNoiseEndToEnd : public LoadedPlugin {};

// The core cell noise's parameters, each given the value the Houdini node
// holds under the parameter of that name (the operator's defaults are not
// all the core's, so the reference takes every one).
void SetCoreCellNoise(GraphNode &cell, const OP_Node &houdini) {
    const std::vector<hdk::testing::ParameterView> parameters = hdk::testing::Parameters(houdini);
    auto find = [&parameters](const std::string &name) -> const hdk::testing::ParameterView & {
        for (const auto &parameter : parameters)
            if (parameter.name == name) return parameter;
        throw std::runtime_error("the Houdini cell noise has no parameter " + name);
    };
    cell.SetValue("pattern", find("pattern").text, false);
    for (const char *name : {"additive", "octaves", "output_channel"})
        cell.SetValue(name, static_cast<int>(find(name).values[0]), false);
    for (const char *name : {"amplitude", "lacunarity"})
        cell.SetValue(name, static_cast<float>(find(name).values[0]), false);
    for (const char *name : {"tiling", "in"}) {
        const std::vector<double> &v = find(name).values;
        cell.SetValue(name, compute::float3{float(v[0]), float(v[1]), float(v[2])}, false);
    }
}

TEST_F(CellNoiseEndToEnd, HoudiniCellNoiseAgreesWithCoreCellNoiseReference) {
    // What the artist builds in the material network.
    VOP_Node &noise = node("orv:cell_noise", "cellnoise1");
    network.setString(noise, "pattern", pattern);
    network.setFloat(noise, "amplitude", amplitude);
    network.setFloat(noise, "octaves", octaves);
    for (int i = 0; i < 3; ++i) network.setFloat(noise, "tiling", tiling[i], i);
    OP_Node &surface = network.createPlainNode("mtlxstandard_surface1");
    constexpr unsigned baseColorInput = 1; // after "base"
    network.wire(surface, baseColorInput, noise);

    // What Solaris writes of it.
    const std::string output = WiredOutput(surface, baseColorInput);
    const std::string noisePath = std::string(materialPath) + "/cellnoise1";
    const std::string surfacePath = std::string(materialPath) + "/mtlxstandard_surface1";
    const std::string material =
        "def Material \"noisy\"\n{\n"
        "    token outputs:surface.connect = <" + surfacePath + ".outputs:surface>\n" +
        AuthoredShader(noise, "cellnoise1", {output}) +
        "    def Shader \"mtlxstandard_surface1\"\n    {\n"
        "        uniform token info:id = \"ND_standard_surface_surfaceshader\"\n" +
        AuthoredConnection("color3f", "base_color", noisePath, output) +
        "        token outputs:surface\n    }\n}\n";

    std::vector<compute::float4> hydra;
    {
        HydraEnvironment environment;
        HydraSession session(StageFromText(StageText(materialPath, material)));
        std::string authored;
        EXPECT_TRUE(session.Stage()
                        ->GetPrimAtPath(PXR_NS::SdfPath(noisePath))
                        .GetAttribute(PXR_NS::TfToken("inputs:pattern"))
                        .Get(&authored));
        EXPECT_EQ(authored, pattern);
        hydra = RenderThroughHydra(session);
    }

    ReferenceRenderRequest request;
    request.build = [&noise](MegaKernelRender &render) {
        std::shared_ptr<GraphMaterial> core = GraphMaterial::Create(materialPath);
        const auto &cell = core->CreateNode("cell_noise", "cellnoise1");
        const auto &standardSurface = core->CreateNode("standard_surface", "mtlxstandard_surface1");
        ASSERT_TRUE(cell);
        ASSERT_TRUE(standardSurface);
        SetCoreCellNoise(*cell, noise);
        core->ConnectNodes("mtlxstandard_surface1", "base_color", "cellnoise1", "out");
        core->SetRoot("mtlxstandard_surface1");
        {
            auto guard = render.GetScene().BeginEditing();
            render.GetScene().AddMaterial(std::move(core));
        }
        AddReferenceQuadAndLight(render, materialPath);
    };
    SetReferenceView(request);
    ExpectPairedImagesAgree(ReferenceRender(request), hydra);
}

} // namespace
} // namespace orvhou::test
