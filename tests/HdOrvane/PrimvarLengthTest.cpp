// Primvars whose length their interpolation does not give (a uniform
// displayColor of 4 values on a 6-face cube, a vertex primvar too short or
// too long) are dropped with a warning naming the prim and the primvar, as
// USD's renderers drop them, on every prim type: the prim then shows what it
// shows without them (a cube without its colour reads the fallback grey 0.5
// under the white dome), and nothing is read past an array.

#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A cube of side 0.8 about the origin, six faces, with `extra` inside it.
std::string Cube(const std::string &extra) {
    return "def Mesh \"cube\"\n{\n    uniform token subdivisionScheme = \"none\"\n    int[] faceVertexCounts = [4, 4, 4, 4, 4, 4]\n"
           "    int[] faceVertexIndices = [0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4]\n"
           "    point3f[] points = [(-0.4, -0.4, 0.4), (0.4, -0.4, 0.4), (-0.4, 0.4, 0.4), (0.4, 0.4, 0.4), "
           "(-0.4, 0.4, -0.4), (0.4, 0.4, -0.4), (-0.4, -0.4, -0.4), (0.4, -0.4, -0.4)]\n" +
           extra + "}\n";
}

struct Case {
    const char *what;
    std::string prims;
    std::vector<std::string> warnings; // texts the log must hold
    bool greyCube = false;             // the cube facing the camera reads the fallback grey
};

std::vector<Case> Cases() {
    return {
        {"a uniform colour of 4 values on 6 faces",
         Cube("    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)] (\n"
              "        interpolation = \"uniform\"\n    )\n"),
         {"the uniform primvar \"displayColor\" of /World/cube holds 4 values where the prim has 6"}, true},
        {"a vertex colour too short for the cube's 8 points",
         Cube("    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0)] (\n        interpolation = \"vertex\"\n    )\n"),
         {"the vertex primvar \"displayColor\" of /World/cube holds 2 values where the prim has 8"}, true},
        {"a face-varying value too long for the cube's 24 corners",
         Cube("    float[] primvars:wear = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0] (\n"
              "        interpolation = \"faceVarying\"\n    )\n"),
         {"the faceVarying primvar \"wear\" of /World/cube holds 25 values where the prim has 24"}},
        {"a vertex colour of points too short",
         "def Points \"pts\"\n{\n    point3f[] points = [(0, 0, 0), (0.5, 0, 0), (1, 0, 0)]\n"
         "    color3f[] primvars:displayColor = [(1, 0, 0)] (\n        interpolation = \"vertex\"\n    )\n}\n",
         {"the vertex primvar \"displayColor\" of /World/pts holds 1 values where the prim has 3"}},
        {"a uniform colour of curves too long, vertex widths too short",
         "def BasisCurves \"curves\"\n{\n    uniform token type = \"linear\"\n    int[] curveVertexCounts = [2, 3]\n"
         "    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0), (1, 2, 0)]\n"
         "    float[] widths = [0.1, 0.1] (\n        interpolation = \"vertex\"\n    )\n"
         "    color3f[] primvars:displayColor = [(1, 0, 0), (0, 1, 0), (0, 0, 1)] (\n        interpolation = \"uniform\"\n    )\n}\n",
         {"the uniform primvar \"displayColor\" of /World/curves holds 3 values where the prim has 2",
          "the vertex primvar \"widths\" of /World/curves holds 2 values where the prim has 5"}},
    };
}

class PrimvarLengths : public HydraPopulationTest {};

TEST_P(PrimvarLengths, APrimvarOfTheWrongLengthIsDroppedWithAWarning) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::vector<compute::float4> picture = preview::Render(preview::Stage(preview::Dome() + c.prims), GetParam());
        for (const std::string &warning : c.warnings)
            EXPECT_NE(log.Text().find(warning), std::string::npos) << log.Text();
        if (c.greyCube)
            preview::ExpectReads(preview::Measure(picture, hydra_scene::cameraZ - 0.4, -0.3, 0.3, -0.3, 0.3),
                                 compute::float3{0.5f, 0.5f, 0.5f}, 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, PrimvarLengths,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
