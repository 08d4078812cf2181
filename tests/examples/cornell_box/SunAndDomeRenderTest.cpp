// A lambert plane under the description's sun and sky, rendered through the
// scene generator and the command-line host, against the closed forms: under
// a distant light of irradiance E in a direction at angle t from the normal,
// with a disc of half-angle a, a plane of albedo rho reads
// rho E cos(t) (1 + cos a) / 2 / pi (the disc's cosine integral over its
// solid angle); under a constant dome of radiance L it reads rho L (nothing
// above the plane hides the sky). A camera ray that leaves the scene reads
// the dome and never the sun.

#include "CornellBoxScene.h"
#include "RenderJob.h"
#include "examples/Support/SeededRenderOptions.h"
#include "Support/PathBudget.h"
#include "Internal/Support/TempFolder.h"

#include "RenderCore/RenderCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

using nlohmann::json;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;
constexpr double kAlbedo[3] = {0.8, 0.5, 0.2};

// A ground plane of 400 m x 400 m and a camera 5 m above it; the camera
// looks straight down at the ground (every pixel sees it) or, with
// `skyward`, towards `towards` (every pixel sees the sky).
json LitPlane(bool skyward, const json &towards) {
    const json lookAt = skyward ? json{towards[0].get<double>(), 5.0 + towards[1].get<double>(), towards[2].get<double>()}
                                : json{0, 0, 0};
    json camera{{"position", {0, 5, 0}}, {"look_at", lookAt}, {"up", {0, 0, 1}}, {"vertical_fov_degrees", 20.0},
                {"aspect", 1.0}};
    return {{"camera", camera},
            {"materials", {{"ground", {{"base_color", {kAlbedo[0], kAlbedo[1], kAlbedo[2]}}}}}},
            {"quads",
             {{{"name", "ground"},
               {"material", "ground"},
               {"v", {{-200, 0, -200}, {-200, 0, 200}, {200, 0, 200}, {200, 0, -200}}}}}}};
}

// The mean of every pixel's beauty over the render of `d` under
// `integrator`, per channel.
std::vector<double> MeanBeauty(const json &d, int integrator, uint32_t spp, const std::string &tag) {
    // A folder of this run's own: other checkouts may run the same test.
    const test::TempFolder folder;
    const std::string kss = folder.Path("plane.kss");
    WriteCornellBoxScene(folder.Write("plane.json", d.dump()), kss);

    RenderOptions options;
    options.scenePath = kss;
    options.integrator = integrator;
    options.width = options.height = 16;
    options.depth = 4;
    options.aovs.clear();
    options.outputPrefix = folder.Path("plane");
    options.verbosity = RenderOptions::Verbosity::Quiet;
    const ThreadLimit threads{4};
    const std::unique_ptr<RenderCore> core = PrepareRender(WithTestSeed(options));
    core->Sample(spp, spp);
    EXPECT_EQ(core->AccumulatedSamples(), spp) << tag;
    std::vector<compute::float4> pixels(16 * 16);
    EXPECT_TRUE(core->DownloadPixels(pixels.data(), "beauty")) << tag;
    std::vector<double> mean(3, 0.0);
    for (const compute::float4 &p : pixels) {
        mean[0] += p.x / pixels.size();
        mean[1] += p.y / pixels.size();
        mean[2] += p.z / pixels.size();
    }
    return mean;
}

struct LightCase {
    const char *name;
    double sunAngle;        // degrees; negative: no sun
    double sunZenith;       // degrees from the plane's normal
    double irradiance[3];
    double dome[3];         // all zero: no dome
    bool hasDome;
};

constexpr LightCase kCases[] = {
    {"sun of 0.53 degrees", 0.53, 60.0, {3.0, 2.0, 4.0}, {}, false},
    {"delta sun", 0.0, 30.0, {3.0, 2.0, 4.0}, {}, false},
    {"sun of 20 degrees", 20.0, 45.0, {3.0, 2.0, 4.0}, {}, false},
    {"dome", -1.0, 0.0, {}, {0.5, 1.0, 1.5}, true},
    {"sun and dome", 0.53, 60.0, {3.0, 2.0, 4.0}, {0.5, 1.0, 1.5}, true},
};

json WithLights(json d, const LightCase &c) {
    const json direction{std::sin(c.sunZenith * kDegree), std::cos(c.sunZenith * kDegree), 0.0};
    if (c.sunAngle >= 0.0)
        d["distant_lights"] = json::array({{{"name", "sun"},
                                            {"direction", direction},
                                            {"angle_degrees", c.sunAngle},
                                            {"irradiance", {c.irradiance[0], c.irradiance[1], c.irradiance[2]}}}});
    if (c.hasDome) d["dome"] = {{"radiance", {c.dome[0], c.dome[1], c.dome[2]}}};
    return d;
}

// The path tracers' two forms (mega-kernel and wavefront), as the Cornell
// render test takes them; the separable integrator agrees too but spends
// 25 s on its photon passes here.
constexpr int kIntegrators[] = {0, 1};

TEST(SunAndDomeRender, ALambertPlaneReadsTheClosedForm) {
    // Measured over six seeds at 64 spp: every case within 0.1 % of its
    // closed form (the suns within 0.02 %: one light sample a pixel sample
    // and no occlusion). 0.5 % is five times that, and below what a point
    // in place of the 20-degree disc would lose (0.76 %); a lost factor (pi,
    // a cosine, a channel, half the sky) is far outside it.
    const int fullSamples = 64;
    const uint32_t spp = static_cast<uint32_t>(test::DividedSamples(fullSamples));
    const double tolerance = 0.005 * test::NoiseWidening(fullSamples);
    for (const LightCase &c : kCases) {
        const json d = WithLights(LitPlane(false, {}), c);
        const double halfAngle = 0.5 * std::max(c.sunAngle, 0.0) * kDegree;
        const double sunFactor =
            c.sunAngle >= 0.0 ? std::cos(c.sunZenith * kDegree) * 0.5 * (1.0 + std::cos(halfAngle)) / kPi : 0.0;
        for (const int integrator : kIntegrators) {
            const std::vector<double> mean =
                MeanBeauty(d, integrator, spp, std::string("plane_") + std::to_string(integrator));
            for (int k = 0; k < 3; ++k) {
                const double want = kAlbedo[k] * (c.irradiance[k] * sunFactor + (c.hasDome ? c.dome[k] : 0.0));
                EXPECT_NEAR(mean[k], want, tolerance * want)
                    << c.name << ", integrator " << integrator << ", channel " << k;
            }
        }
    }
}

// Camera rays that leave the scene read the dome's radiance, and nothing
// of the sun even when they look straight at it.
TEST(SunAndDomeRender, CameraRaysSeeTheDomeAndNotTheSun) {
    const LightCase &both = kCases[4];
    const json towardsSun{std::sin(both.sunZenith * kDegree), std::cos(both.sunZenith * kDegree), 0.0};
    for (const bool withDome : {false, true}) {
        LightCase c = both;
        c.hasDome = withDome;
        const json d = WithLights(LitPlane(true, towardsSun), c);
        for (const int integrator : kIntegrators) {
            const std::vector<double> mean =
                MeanBeauty(d, integrator, 4, std::string("sky_") + std::to_string(integrator));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(mean[k], withDome ? c.dome[k] : 0.0, 1e-5)
                    << (withDome ? "dome" : "no dome") << ", integrator " << integrator << ", channel " << k;
        }
    }
}

} // namespace
} // namespace orvane::examples
