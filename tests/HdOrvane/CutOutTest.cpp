// Cut-outs and partial opacity of UsdPreviewSurface, seen three ways: by the
// camera against a glowing backdrop, in a mirror (a scattered ray), and in
// the shadow a distant light casts on a receiver. The cut-out is a black
// quad whose opacity is the alpha of a texture rising along s, alpha(s) = s
// (texel i of 8 holds (i + 1/2) / 8, so bilinear filtering gives s itself
// between the outer texel centres). With a threshold t the quad is wholly
// there where s >= t and wholly absent below; without one it lets 1 - alpha
// through. The figures are the share of the quad that is left open: what
// each pixel of the region read covers of s < t, or its mean of 1 - s. The
// ramp runs along s only, so the texture reads the same either way up.

#include "Support/PreviewStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

const std::string &RampTexture() {
    static const TempFolder folder;
    static const std::string path = WriteImage(folder, "ramp.png", 4, [](uint32_t x, uint32_t) {
        return std::vector<uint8_t>{255, 255, 255, uint8_t(std::lround((x + 0.5) / 8.0 * 255.0))};
    });
    return path;
}

// The black cut-out's material: its opacity the texture's alpha, cut at
// `threshold` when above 0; or, with `opacity` at or above 0, that constant.
std::string CutOutMaterial(double threshold, double opacity = -1.0) {
    std::string surface = Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n");
    if (threshold > 0.0) surface += "        float inputs:opacityThreshold = " + Num(threshold) + "\n";
    if (opacity >= 0.0) return Material("cut", surface + "        float inputs:opacity = " + Num(opacity) + "\n");
    return Material("cut", surface + Connect("float", "opacity", "cut", "alpha", "a"),
                    Shader("alpha", "UsdUVTexture",
                           "        asset inputs:file = @" + RampTexture() + "@\n"
                           "        token inputs:sourceColorSpace = \"raw\"\n"
                           "        token inputs:wrapS = \"clamp\"\n"
                           "        token inputs:wrapT = \"clamp\"\n"
                           "        float outputs:a\n"));
}

// A glowing surface: black, emitting radiance 1.
std::string GlowMaterial() {
    return Material("glow", Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n"
                                    "        color3f inputs:emissiveColor = (1, 1, 1)\n"));
}

// How each way of looking sees the cut-out: the stage around it, the
// distance from the camera at which the cut-out (or its image) lies, and its
// half width there.
enum class View { Camera, Mirror, Shadow };

struct CutOutView {
    std::string stage;
    double distance;
    double half;
};

CutOutView ViewOf(View view, const std::string &cutMaterial) {
    switch (view) {
    case View::Camera:
        // The cut-out at z = 0.5 in front of the backdrop at z = 0.
        return {Stage(Quad({.name = "cutout", .z = 0.5, .material = "cut"}) +
                      Quad({.name = "backdrop", .x0 = -3, .x1 = 3, .y0 = -3, .y1 = 3, .material = "glow"}) +
                      cutMaterial + GlowMaterial()),
                hydra_scene::cameraZ - 0.5, 1.0};
    case View::Mirror:
        // A mirror at z = 0 fills the view; it shows the cut-out at z = 5,
        // behind the camera, against the backdrop above it, downward facing.
        return {Stage(Quad({.name = "mirror", .x0 = -4, .x1 = 4, .y0 = -4, .y1 = 4, .material = "chrome"}) +
                      Material("chrome", "        color3f inputs:diffuseColor = (1, 1, 1)\n"
                                         "        float inputs:metallic = 1\n"
                                         "        float inputs:roughness = 0\n") +
                      Quad({.name = "cutout", .x0 = -2, .x1 = 2, .y0 = -2, .y1 = 2, .z = 5, .down = true,
                            .material = "cut"}) +
                      Quad({.name = "backdrop", .x0 = -8, .x1 = 8, .y0 = -8, .y1 = 8, .z = 6, .down = true,
                            .material = "glow"}) +
                      cutMaterial + GlowMaterial()),
                hydra_scene::cameraZ + 5.0, 2.0};
    case View::Shadow:
        // The sun straight down through the cut-out at z = 5, behind the
        // camera, onto a diffuse receiver at z = 0.
        return {Stage(SunStraightDown() +
                      Quad({.name = "receiver", .x0 = -3, .x1 = 3, .y0 = -3, .y1 = 3, .material = "ground"}) +
                      Material("ground", Lambert("        color3f inputs:diffuseColor = (0.5, 0.5, 0.5)\n")) +
                      Quad({.name = "cutout", .z = 5, .material = "cut"}) + cutMaterial),
                hydra_scene::cameraZ, 1.0};
    }
    return {};
}

// The region read: 0.1 to 0.9 of s, 0.9 of the height, so that no pixel
// reaches the quad's edges or the ramp's outer texels.
constexpr double s0 = 0.1, s1 = 0.9;

// The open share a pixel column sees, averaged over the columns whose
// centres lie in the region, as `open`(s at the column's left and right
// edges) gives it per column.
template <typename Open>
double OpenShare(const CutOutView &setup, Open open) {
    const double unit = hydra_scene::size / (hydra_scene::aperture * setup.distance);
    double sum = 0.0;
    int n = 0;
    for (int px = 0; px < hydra_scene::size; ++px) {
        const double x = (px + 0.5 - hydra_scene::size / 2) / unit;
        const double s = (x / setup.half + 1.0) / 2.0;
        if (s < s0 || s > s1) continue;
        const double half = 0.5 / unit / setup.half / 2.0; // half a pixel, in s
        sum += open(s - half, s + half);
        ++n;
    }
    return sum / n;
}

double OpenBelow(double threshold, double a, double b) { return std::clamp((threshold - a) / (b - a), 0.0, 1.0); }

// The picture's read of the open share: over the region, divided by what
// the view sees with nothing in the way (the backdrop's 1; the receiver's
// light beside the shadow).
Region ReadOpen(View view, const CutOutView &setup, const std::vector<compute::float4> &picture) {
    const double h = setup.half;
    Region region = Measure(picture, setup.distance, h * (2 * s0 - 1), h * (2 * s1 - 1), -0.9 * h, 0.9 * h);
    if (view != View::Shadow) return region;
    const Region lit = Measure(picture, setup.distance, 1.2, 1.5, -0.9, 0.9);
    EXPECT_GT(lit.mean.x, 0.0f) << "the receiver is lit";
    for (int k = 0; k < 3; ++k) {
        // The lit level's own error is folded in to first order.
        region.error[k] = region.error[k] / lit.mean[k] +
                          region.mean[k] / lit.mean[k] * lit.error[k] / lit.mean[k];
        region.mean[k] /= lit.mean[k];
    }
    return region;
}

const char *Name(View view) { return view == View::Camera ? "camera" : view == View::Mirror ? "mirror" : "shadow"; }

class CutOut : public HydraPopulationTest {};

TEST_P(CutOut, AThresholdCutsWhereTheOpacityFallsBelowItForEveryRay) {
    for (View view : {View::Camera, View::Mirror, View::Shadow})
        for (double threshold : {0.25, 0.5, 0.75}) {
            SCOPED_TRACE(std::string(Name(view)) + ", threshold " + Num(threshold));
            const CutOutView setup = ViewOf(view, CutOutMaterial(threshold));
            const double expected =
                OpenShare(setup, [threshold](double a, double b) { return OpenBelow(threshold, a, b); });
            // 8-bit alpha moves each edge by up to 1/510 of s.
            ExpectReads(ReadOpen(view, setup, Render(setup.stage, GetParam())), compute::float3{float(expected)},
                        0.004);
        }
}

TEST_P(CutOut, PartialOpacityWithoutAThresholdLetsItsComplementThrough) {
    for (View view : {View::Camera, View::Mirror, View::Shadow}) {
        SCOPED_TRACE(std::string(Name(view)) + ", constant opacity 0.3");
        const CutOutView constant = ViewOf(view, CutOutMaterial(0.0, 0.3));
        ExpectReads(ReadOpen(view, constant, Render(constant.stage, GetParam())), compute::float3{0.7f}, 0.002);

        SCOPED_TRACE(std::string(Name(view)) + ", the ramp");
        const CutOutView ramp = ViewOf(view, CutOutMaterial(0.0));
        const double expected = OpenShare(ramp, [](double a, double b) { return 1.0 - (a + b) / 2.0; });
        ExpectReads(ReadOpen(view, ramp, Render(ramp.stage, GetParam())), compute::float3{float(expected)}, 0.004);
    }
}

// Through UsdImaging's scene indices, as orvane-usd renders; the threshold
// reaches the core through either path alike (PreviewSurfaceTest.cpp cuts
// through both).
INSTANTIATE_TEST_SUITE_P(Population, CutOut, ::testing::Values(usd::Population::SceneIndices), PopulationName);

// The cut-out is the core's opacity, so the other integrators (wavefront,
// separable, GI caching) show it as the mega-kernel above does. (GI
// caching's camera rays and mirror rays passed no opacity at all, partial
// or cut, and its mirror showed no emitting surface.)
class CutOutIntegrators : public HydraPopulationTest {};

TEST_P(CutOutIntegrators, EveryIntegratorCutsTheSameShape) {
    for (int integrator : {1, 3, 4})
        for (View view : {View::Camera, View::Mirror, View::Shadow}) {
            SCOPED_TRACE("integrator " + std::to_string(integrator) + ", " + Name(view));
            const CutOutView setup = ViewOf(view, CutOutMaterial(0.5));
            const double expected = OpenShare(setup, [](double a, double b) { return OpenBelow(0.5, a, b); });
            ExpectReads(
                ReadOpen(view, setup, Render(setup.stage, GetParam(), integrator)), compute::float3{float(expected)},
                0.004);
            // Partial opacity, which GI caching's camera and mirror rays
            // must pass as stochastically as the path tracers' rays (its
            // shadow rays are the path tracers'; its picture of the lit
            // receiver carries its young probes' noise, which the pixels'
            // spread does not show). Its mirror blurs what the mirror rays bring over some 3 pixels
            // (the filter of a smooth surface's reflection, a Gaussian of
            // variance 10 pixels squared), which carries the backdrop's
            // light from past the quad's edges into the region: +0.019
            // measured, so the mirror is read to 0.025.
            if (integrator != 4 || view == View::Shadow) continue;
            SCOPED_TRACE("constant opacity 0.3");
            const CutOutView constant = ViewOf(view, CutOutMaterial(0.0, 0.3));
            ExpectReads(ReadOpen(view, constant, Render(constant.stage, GetParam(), integrator)),
                        compute::float3{0.7f}, view == View::Mirror ? 0.025 : 0.002);
        }
}

INSTANTIATE_TEST_SUITE_P(Population, CutOutIntegrators, ::testing::Values(usd::Population::SceneIndices),
                         PopulationName);

} // namespace
} // namespace orvane::test
