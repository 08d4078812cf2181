// A material with a MaterialX network and a UsdPreviewSurface one: Hydra
// hands the delegate the first of them in the delegate's order of render
// contexts ("mtlx" before the universal one). When that one makes no
// surface, the next one is used, with a warning that says why and a message
// that says which; when it does, it is used and nothing is said. Through the
// scene indices, which hold every context's network (UsdImaging's legacy
// delegate builds the first alone).

#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

using namespace preview;

// The material: its MaterialX surface a shader of `id` with `inputs`, its
// universal surface a diffuse UsdPreviewSurface of (0.2, 0.6, 0.3).
std::string TwoNetworks(const std::string &id, const std::string &inputs) {
    return "def Material \"look\"\n{\n"
           "    token outputs:mtlx:surface.connect = </World/look/mx.outputs:out>\n"
           "    token outputs:surface.connect = </World/look/surface.outputs:surface>\n" +
           Shader("mx", id, inputs + "        token outputs:out\n") +
           Shader("surface", "UsdPreviewSurface",
                  Lambert("        color3f inputs:diffuseColor = (0.2, 0.6, 0.3)\n") + "        token outputs:surface\n") +
           "}\n";
}

class MaterialContexts : public HydraPopulationTest {};

TEST_P(MaterialContexts, AnUntranslatableNetworkGivesWayToTheNextContextsNetwork) {
    LogCapture log("%l %v");
    const std::string stage =
        Stage(Dome() + Quad({.material = "look"}) +
              TwoNetworks("ND_open_pbr_surface_surfaceshader", "        color3f inputs:base_color = (1, 0, 0)\n"));
    const std::vector<compute::float4> picture = Render(stage, GetParam());
    ExpectReads(Measure(picture, hydra_scene::cameraZ, -0.9, 0.9, -0.9, 0.9), compute::float3{0.2f, 0.6f, 0.3f});
    const std::string text = log.Text();
    EXPECT_NE(text.find("warning HdOrvane: the \"mtlx\" network of /World/look cannot be translated"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ND_open_pbr_surface_surfaceshader"), std::string::npos) << text;
    EXPECT_NE(text.find("info HdOrvane: /World/look uses its universal network instead"), std::string::npos) << text;
}

TEST_P(MaterialContexts, ATranslatableNetworkIsUsedAsItIs) {
    LogCapture log;
    const std::string stage = Stage(Dome() + Quad({.material = "look"}) +
                                    TwoNetworks("ND_standard_surface_surfaceshader",
                                                "        float inputs:base = 1\n"
                                                "        color3f inputs:base_color = (0.9, 0.1, 0.1)\n"
                                                "        float inputs:specular = 0\n"));
    const std::vector<compute::float4> picture = Render(stage, GetParam());
    ExpectReads(Measure(picture, hydra_scene::cameraZ, -0.9, 0.9, -0.9, 0.9), compute::float3{0.9f, 0.1f, 0.1f});
    EXPECT_EQ(log.Text().find("cannot be translated"), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Population, MaterialContexts, ::testing::Values(usd::Population::SceneIndices),
                         PopulationName);

} // namespace
} // namespace orvane::test
