// The sample scene under the guiding surface evaluators and a firefly clamp:
// guiding changes how paths are drawn, never what the clamp leaves of them,
// so the picture over the pixels that do not see the lamp reads what the
// unguided mega-kernel reads with the same clamp.
//
// In the sample scene the focal guide's lobes are fractions of a millimetre
// at the box's corner: three quarters of its draws go there, and the BSDF's
// draws weigh four times what they weigh without guiding. At the default
// clamp (10) and 16 bounces the clamp used to cut that light and left the
// picture 1.3 % dark, at any image size; the same happens at 4 bounces with
// a clamp of 1 (3.7 % dark), which lets a small, shallow render see it. BSDF
// sampling alone loses 0.04 % to that clamp.
//
// The wavefront and the mega-kernel trace the same paths from the same seeds,
// so the mega-kernel's unguided pictures are the reference of both. Noise
// from the pixels' differences between two renders of each kind (other
// seeds). Under the sanitizers the image has fewer pixels (the schedules of
// the guides need their passes); the bound is the noise the renders show.

#include "RenderJob.h"
#include "Support/PathBudget.h"
#include "Support/TestSeeds.h"

#include "RenderCore/RenderCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

constexpr uint32_t kFullSide = 40, kSamples = 512;
constexpr int kDepth = 4;

// Side of the image within the path budget (PathBudget.h).
uint32_t Side() {
    const double side = kFullSide / std::sqrt(static_cast<double>(test::PathDivisor()));
    return side < 8.0 ? 8u : static_cast<uint32_t>(side);
}

// The beauty's pixels (the mean of the three channels).
std::vector<double> Render(const std::string &evaluator, int seed, int integrator = 0) {
    RenderOptions options;
    options.scenePath = ORVANE_CORNELL_KSS;
    options.integrator = integrator;
    options.samples = kSamples;
    options.width = options.height = Side();
    options.depth = kDepth;
    options.aovs.clear();
    options.verbosity = RenderOptions::Verbosity::Quiet;
    options.settings = {{"", "indirectClamp", "1"}, {"", "seed", std::to_string(test::ShiftedSeed(static_cast<uint32_t>(seed)))}};
    if (!evaluator.empty()) options.settings.push_back({"", "SurfaceEvaluator", evaluator});
    const std::unique_ptr<RenderCore> core = PrepareRender(options);
    EXPECT_TRUE(core->Sample(kSamples, kSamples));
    std::vector<compute::float4> beauty(size_t{options.width} * options.height);
    core->DownloadPixels(beauty.data(), "beauty");
    std::vector<double> pixels;
    for (const compute::float4 &p : beauty) pixels.push_back((double(p.x) + p.y + p.z) / 3.0);
    return pixels;
}

// The mean over the mask's pixels of two renders and its variance.
struct Estimate {
    double mean = 0.0, variance = 0.0;
};

Estimate Pair(const std::vector<double> &a, const std::vector<double> &b, const std::vector<bool> &mask) {
    double sum = 0.0, squares = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!mask[i]) continue;
        sum += a[i] + b[i];
        squares += (a[i] - b[i]) * (a[i] - b[i]);
        ++n;
    }
    // Half a squared difference estimates a pixel's variance; the pair's mean
    // averages 2n pixel estimates.
    return {sum / (2.0 * n), squares / 2.0 / (2.0 * n * n)};
}

TEST(CornellGuidingRender, GuidedPicturesUnderAClampReadTheUnguidedOne) {
    const std::vector<double> u1 = Render("", 1), u2 = Render("", 2);
    // The lamp (radiance 17, 12, 4) is the same in every picture.
    std::vector<bool> mask(u1.size());
    for (size_t i = 0; i < u1.size(); ++i) mask[i] = u1[i] + u2[i] < 2.0;
    const Estimate unguided = Pair(u1, u2, mask);
    ASSERT_GT(unguided.mean, 0.03);
    // The polynomial guide shares the focal guide's sampling; the wavefront
    // stages carry the paths' state between kernels.
    const struct {
        const char *evaluator;
        int integrator;
    } cases[] = {{"Focal", 0}, {"G3D", 0}, {"Focal", 1}};
    for (const auto &c : cases) {
        const Estimate guided = Pair(Render(c.evaluator, 1, c.integrator), Render(c.evaluator, 2, c.integrator), mask);
        const double error = std::sqrt(guided.variance + unguided.variance) / unguided.mean;
        EXPECT_NEAR(guided.mean / unguided.mean, 1.0, 4.0 * error) << c.evaluator << " integrator " << c.integrator;
        // Four standard errors below 1 %: a loss of 1 % shows.
        if (test::PathDivisor() == 1) {
            EXPECT_LT(4.0 * error, 0.01) << c.evaluator << " integrator " << c.integrator;
        }
    }
}

} // namespace
} // namespace orvane::examples
