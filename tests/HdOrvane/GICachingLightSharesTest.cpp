// GI caching (integrator 4) weighs a light's UsdLux inputs:diffuse and
// inputs:specular as the path tracer does: a white lambert ground (a
// UsdPreviewSurface of no specular colour) reads diffuse x E / pi, E the
// light's irradiance there in closed form, and a surface seen through a
// specular bounce takes the light's specular share whatever it reflects
// with: a rough white metal under a dome of specular 0 and a mirror that
// shows a white ceiling lit by a light of specular 0 both read 0. Each
// under the path tracer (integrator 0) and GI caching, which must agree.

#include "Support/HydraSession.h"
#include "Support/LightStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace orvane::test {
namespace {

using namespace lights;

std::string Float(const char *name, double v) {
    return "    float inputs:" + std::string(name) + " = " + std::to_string(v) + "\n";
}

// A white lambert: the specular workflow's black specular colour leaves the
// diffuse lobe alone.
std::string WhiteLambert() {
    return "        uniform token info:id = \"UsdPreviewSurface\"\n"
           "        color3f inputs:diffuseColor = (1, 1, 1)\n"
           "        int inputs:useSpecularWorkflow = 1\n"
           "        color3f inputs:specularColor = (0, 0, 0)\n";
}
std::string WhiteMetal(double roughness) {
    return "        uniform token info:id = \"UsdPreviewSurface\"\n"
           "        float inputs:metallic = 1\n"
           "        color3f inputs:diffuseColor = (1, 1, 1)\n"
           "        float inputs:roughness = " +
           std::to_string(roughness) + "\n";
}

// A white lambert ceiling at height 5 facing down, over the camera: what a
// mirror ground under the camera shows.
std::string Ceiling() {
    return "def Mesh \"ceiling\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
           "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 3, 2, 1]\n"
           "    point3f[] points = [(-50, -50, 5), (50, -50, 5), (50, 50, 5), (-50, 50, 5)]\n"
           "    rel material:binding = </World/ceiling_look>\n}\n"
           "def Material \"ceiling_look\"\n{\n"
           "    token outputs:surface.connect = </World/ceiling_look/surface.outputs:surface>\n"
           "    def Shader \"surface\"\n    {\n" +
           WhiteLambert() + "        token outputs:surface\n    }\n}\n";
}

// What GI caching reads where no light arrives: its probes' fit of nothing.
constexpr double kProbeFloor = 1e-4;

struct Row {
    const char *what;
    std::string light; // the light prim (and anything else the stage holds)
    std::string ground;
    double expected;
    int samples; // log2 of the samples a pixel
};

Reading RenderUnder(const std::string &stage, usd::Population population, int integrator, int samples) {
    HydraSession session(StageFromText(stage), population);
    Configure(session, samples);
    session.Setting("integrator", PXR_NS::VtValue(integrator));
    return Read(session.Render(film, film));
}

class GICachingLightShares : public HydraPopulationTest {};

TEST_P(GICachingLightShares, EachIntegratorWeighsALightsDiffuseAndSpecularShares) {
    const Row rows[] = {
        {"distant light of intensity 2, diffuse 0",
         LightPrim("DistantLight", Float("intensity", 2) + Float("angle", 0) + Float("diffuse", 0)), WhiteLambert(),
         0.0, 2},
        {"sphere light of intensity 4, radius 0.3 at height 1.2, diffuse 0.5",
         LightPrim("SphereLight", Float("intensity", 4) + Float("radius", 0.3) + Float("diffuse", 0.5), {0, 0, 1.2}),
         WhiteLambert(), 0.5 * 4.0 * SphereIrradiance(0.3, 1.2) / pi, 8},
        {"rect light 2 x 1 of intensity 3 at height 1.5, diffuse 0.25",
         LightPrim("RectLight",
                   Float("intensity", 3) + Float("width", 2) + Float("height", 1) + Float("diffuse", 0.25),
                   {0, 0, 1.5}),
         WhiteLambert(), 0.25 * 3.0 * RectIrradiance(2, 1, 1.5) / pi, 8},
        {"dome light of intensity 1, diffuse 0.5", LightPrim("DomeLight", Float("intensity", 1) + Float("diffuse", 0.5)),
         WhiteLambert(), 0.5, 8},
        {"white metal of roughness 0.2 under a dome of specular 0",
         LightPrim("DomeLight", Float("intensity", 1) + Float("specular", 0)), WhiteMetal(0.2), 0.0, 4},
        {"mirror showing a ceiling lit by a sphere light of specular 0",
         LightPrim("SphereLight", Float("intensity", 20) + Float("radius", 0.3) + Float("specular", 0), {2, 0, 2.5}) +
             Ceiling(),
         WhiteMetal(0.0), 0.0, 4},
    };
    for (const Row &row : rows) {
        const std::string stage = Stage(row.light, 0, 0, row.ground);
        Reading readings[2];
        for (int k = 0; k < 2; ++k) {
            const int integrator = k == 0 ? 0 : 4;
            SCOPED_TRACE(std::string(row.what) + ", integrator " + std::to_string(integrator));
            const Reading r = RenderUnder(stage, GetParam(), integrator, row.samples);
            readings[k] = r;
            std::printf("statistic: integrator %d: %s reads %.6g (+- %.2g), expected %.6f\n", integrator, row.what,
                        r.mean[0], r.error[0], row.expected);
            for (int c = 0; c < 3; ++c) {
                // A share of 0 takes the light away: the path tracer reads 0,
                // GI caching what its probes' fit of no light leaves (their
                // lobes never settle at exactly 0), far below the light.
                if (row.expected == 0.0) {
                    EXPECT_LE(std::abs(r.mean[c]), integrator == 0 ? 0.0 : kProbeFloor) << "channel " << c;
                    continue;
                }
                // Within 0.5 % and four standard errors, which together show
                // a 1 % loss.
                EXPECT_NEAR(r.mean[c], row.expected, 0.005 * row.expected + 4.0 * r.error[c])
                    << "channel " << c << ", standard error " << r.error[c];
                EXPECT_LT(4.0 * r.error[c], 0.004 * row.expected) << "channel " << c << ": too noisy to show 1 %";
            }
        }
        SCOPED_TRACE(row.what);
        for (int c = 0; c < 3; ++c) {
            const double noise = std::hypot(readings[0].error[c], readings[1].error[c]);
            EXPECT_NEAR(readings[1].mean[c], readings[0].mean[c], 0.005 * row.expected + 4.0 * noise + kProbeFloor)
                << "channel " << c << ": GI caching against the path tracer";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Population, GICachingLightShares, ::testing::Values(usd::Population::SceneIndices),
                         PopulationName);

} // namespace
} // namespace orvane::test
