// UsdLux's inputs:diffuse and inputs:specular scale a light's diffuse and
// specular response: a lambert ground reads albedo x diffuse x E / pi, E
// the light's irradiance there in closed form, and a smooth white metal
// ground, a mirror, reads specular x L, L the radiance of the light straight
// above the point; 0 takes each response away. For a distant, a sphere, a
// rect and a dome light, through real Hydra on both of UsdImaging's paths.

#include "Support/HydraSession.h"
#include "Support/LightStages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace lights;

// 2^8 samples a pixel: the lambert's mean over 16 x 16 pixels then has a
// standard error of at most 0.06 % (as in UsdLuxLight); the mirror's picture
// is the same at every sample.
constexpr int lambertSamples = 8, mirrorSamples = 2;

struct LightKind {
    const char *what;
    // The light, its `inputs:diffuse` and `inputs:specular` lines appended
    // to its inputs.
    std::string (*light)(const std::string &multipliers);
    double irradiance; // at the ground point under the camera
    double radiance;   // seen from it straight up
};

std::string Float(const char *name, double v) { return "    float inputs:" + std::string(name) + " = " + std::to_string(v) + "\n"; }

const LightKind kKinds[] = {
    {"distant light of 10 degrees",
     [](const std::string &m) { return LightPrim("DistantLight", Float("intensity", 2) + Float("angle", 10) + m); },
     2.0 * DiscIrradiance(10), 2.0},
    {"sphere light of radius 0.3 at height 1.5",
     [](const std::string &m) { return LightPrim("SphereLight", Float("intensity", 3) + Float("radius", 0.3) + m, {0, 0, 1.5}); },
     3.0 * SphereIrradiance(0.3, 1.5), 3.0},
    {"rect light 2 x 1 at height 1.5",
     [](const std::string &m) {
         return LightPrim("RectLight", Float("intensity", 3) + Float("width", 2) + Float("height", 1) + m, {0, 0, 1.5});
     },
     3.0 * RectIrradiance(2, 1, 1.5), 3.0},
    {"dome light", [](const std::string &m) { return LightPrim("DomeLight", Float("intensity", 0.5) + m); }, 0.5 * pi, 0.5},
};

struct Multipliers {
    double diffuse, specular;
};
// Each scales one response and takes the other away.
constexpr Multipliers kMultipliers[] = {{0.5, 0.0}, {0.0, 2.0}};

// Within 0.5 % plus four standard errors, as UsdLuxLight's irradiances; the
// noise small enough that a 1 % loss fails; a response taken away reads 0.
void ExpectReads(const Reading &r, double expected, const char *what) {
    for (int k = 0; k < 3; ++k) {
        if (expected == 0.0) {
            EXPECT_EQ(r.mean[k], 0.0) << what << ", channel " << k;
            continue;
        }
        const double bound = 0.005 * expected + 4.0 * r.error[k];
        EXPECT_NEAR(r.mean[k], expected, bound) << what << ", channel " << k << ", standard error " << r.error[k];
        EXPECT_LT(4.0 * r.error[k], 0.0035 * expected) << what << ", channel " << k << ": too noisy to show 1 %";
    }
    std::printf("statistic: %s %.6f (+- %.6f), expected %.6f\n", what, r.mean[0], r.error[0], expected);
}

class LightResponse : public HydraPopulationTest {};

TEST_P(LightResponse, DiffuseAndSpecularScaleEachResponse) {
    for (const LightKind &kind : kKinds)
        for (const Multipliers &m : kMultipliers) {
            SCOPED_TRACE(std::string(kind.what) + ", diffuse " + std::to_string(m.diffuse) + ", specular " +
                         std::to_string(m.specular));
            const std::string light = kind.light(Float("diffuse", m.diffuse) + Float("specular", m.specular));
            ExpectReads(Render(Stage(light, 0, 0, LambertGround()), GetParam(), lambertSamples),
                        albedo * m.diffuse * kind.irradiance / pi, "lambert");
            ExpectReads(Render(Stage(light, 0, 0, MirrorGround()), GetParam(), mirrorSamples),
                        m.specular * kind.radiance, "mirror");
        }
}

INSTANTIATE_TEST_SUITE_P(Population, LightResponse,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
