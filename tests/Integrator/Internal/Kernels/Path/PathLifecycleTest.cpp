// Where a path's camera sample lands inside its pixel, seen through the
// image: a sharp emitter edge rendered progressively. The film position of a
// pixel's samples comes from the stratified sequence, so the error of a pixel
// that the edge crosses falls faster than 1 / N (about N^-1.5 in two
// dimensions); samples placed independently would give exactly p (1 - p) / N.
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"
#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

constexpr uint32_t kSide = 96;
constexpr float kFilm = 0.36f;   // film side at focal length 1
constexpr float kDistance = 5.0f; // camera to the emitter's plane

// The emitter: a square of half side 0.55 in the plane z = 0, turned by 0.3
// radians, so that its edges cross the pixels at every sub-pixel position.
constexpr float kHalf = 0.55f, kTurn = 0.3f;

std::array<float3, 4> EmitterCorners() {
    std::array<float3, 4> c;
    const float cs = std::cos(kTurn), sn = std::sin(kTurn);
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float x = corner[i][0] * kHalf, y = corner[i][1] * kHalf;
        c[i] = float3{cs * x - sn * y, sn * x + cs * y, 0.0f};
    }
    return c;
}

// Whether the film point (in pixels, y up) sees the emitter: the pinhole maps
// the plane z = 0 linearly onto the film.
bool SeesEmitter(double px, double py) {
    const double scale = kDistance * kFilm / kSide;
    const double x = (px - 0.5 * kSide) * scale, y = (py - 0.5 * kSide) * scale;
    const double cs = std::cos(kTurn), sn = std::sin(kTurn);
    const double lx = cs * x + sn * y, ly = -sn * x + cs * y;
    return std::abs(lx) < kHalf && std::abs(ly) < kHalf;
}

// The expected value of every pixel: the share of the filter's offsets,
// weighted by their density, that see the emitter (midpoint rule on a fine
// grid of offsets).
std::vector<double> ExpectedCoverage(FILM_FILTER_TYPE type) {
    const std::vector<float> bins = FilterBinProbabilities(type, 1.0f);
    const double reach = type == FILM_FILTER_BOX ? 0.5 : 1.0;
    constexpr int kGrid = 192;
    std::vector<double> axisWeight(kGrid, 1.0 / kGrid), axisOffset(kGrid);
    for (int i = 0; i < kGrid; ++i) {
        axisOffset[i] = -reach + 2.0 * reach * (i + 0.5) / kGrid;
        if (!bins.empty()) axisWeight[i] = bins[std::min<int>(15, static_cast<int>((axisOffset[i] + 1.0) / 0.125))] * 16.0 / kGrid;
    }
    std::vector<double> coverage(size_t{kSide} * kSide, 0.0);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // Far from every edge the pixel is plainly in or out.
            const bool a = SeesEmitter(cx - reach, cy - reach), b = SeesEmitter(cx + reach, cy - reach);
            const bool c = SeesEmitter(cx - reach, cy + reach), d = SeesEmitter(cx + reach, cy + reach);
            double sum = 0.0;
            if (a == b && b == c && c == d && a == SeesEmitter(cx, cy)) {
                sum = a ? 1.0 : 0.0;
            } else {
                for (int j = 0; j < kGrid; ++j)
                    for (int i = 0; i < kGrid; ++i)
                        if (SeesEmitter(cx + axisOffset[i], cy + axisOffset[j])) sum += axisWeight[i] * axisWeight[j];
            }
            coverage[size_t{y} * kSide + x] = sum;
        }
    return coverage;
}

struct EdgeError {
    double mse = 0.0;         // over the pixels the edge crosses
    double independent = 0.0; // what independent positions would give: mean p (1 - p) / N
    double bias = 0.0;        // mean of (value - expected) over those pixels
    size_t pixels = 0;
};

EdgeError MeasureEdge(const std::vector<float4> &image, const std::vector<double> &expected, uint32_t spp) {
    EdgeError e;
    for (size_t i = 0; i < image.size(); ++i) {
        const double p = expected[i];
        if (p < 0.02 || p > 0.98) continue;
        const double d = image[i].x - p;
        e.mse += d * d;
        e.bias += d;
        e.independent += p * (1.0 - p) / spp;
        ++e.pixels;
    }
    e.mse /= static_cast<double>(e.pixels);
    e.bias /= static_cast<double>(e.pixels);
    e.independent /= static_cast<double>(e.pixels);
    return e;
}

// The emitter of radiance 1 on black: a pixel's value is the share of its
// camera samples that hit the emitter. Progressive sample counts 16, 64 and
// 256 of one render: from 16 to 256 the error of the edge pixels must fall by
// clearly more than the factor 16 of independent positions (stratified in two
// dimensions: about 64; the Gaussian's bins are drawn in offset order, so
// its offsets keep the strata), and at 64 and 256 samples it must stay
// well below the independent figure. The table covers the box filter and the
// Gaussian filter on both path integrators.
TEST(PathLifecycleTest, CameraSamplesAreStratifiedInsideThePixel) {
    struct Case {
        INTEGRATOR_TYPE integrator;
        FILM_FILTER_TYPE filter;
    };
    const Case cases[] = {{INTEGRATOR_MEGA_KERNEL, FILM_FILTER_BOX},
                          {INTEGRATOR_MEGA_KERNEL, FILM_FILTER_GAUSSIAN},
                          {INTEGRATOR_WAVEFRONT, FILM_FILTER_GAUSSIAN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "integrator " << c.integrator << ", filter " << c.filter);
        test::MegaKernelRender r{c.integrator};
        r.Settings().filterType = c.filter;
        r.Settings().filterSizeFloat = 1.0f;
        r.Settings().depth = 1;
        r.AddMaterial("emitter", test::SurfaceSpec{float3{0.0f}, float3{1.0f}});
        const std::array<float3, 4> corners = EmitterCorners();
        r.AddQuad("emitter", corners, float3{0.0f, 0.0f, 1.0f}, "emitter");
        r.SetCamera(float3{0.0f, 0.0f, kDistance}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, kFilm);
        ASSERT_TRUE(r.Render(kSide, kSide, 16));
        const std::vector<double> expected = ExpectedCoverage(c.filter);

        std::vector<EdgeError> errors;
        uint32_t done = 16;
        errors.push_back(MeasureEdge(r.Download("beauty"), expected, done));
        for (uint32_t next : {64u, 256u}) {
            r.core->Sample(next - done, next);
            ASSERT_EQ(r.core->AccumulatedSamples(), next);
            done = next;
            errors.push_back(MeasureEdge(r.Download("beauty"), expected, done));
        }
        for (size_t k = 0; k < errors.size(); ++k) {
            const EdgeError &e = errors[k];
            ASSERT_GT(e.pixels, 200u);
            // The expectation holds: the mean error of the edge pixels is
            // within 5 standard errors of 0 (their errors are independent).
            EXPECT_LT(std::abs(e.bias), 5.0 * std::sqrt(e.mse / e.pixels)) << "step " << k;
            if (k > 0) {
                EXPECT_LT(e.mse, 0.5 * e.independent) << "step " << k;
            }
        }
        EXPECT_GT(errors[0].mse / errors[2].mse, 24.0);
    }
}

} // namespace
} // namespace orvane
