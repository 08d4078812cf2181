// The trainable Gaussian lookup table: the initial grid and its constant
// 0.5, the neighbour search agreeing with a brute-force search after the
// means moved, the hand-derived gradient against central differences in
// double precision, training lowering the error on a smooth target, a query
// far from every mean staying finite, and the refused sizes.

#include "Internal/Utility/DifferentiableGaussianSplattingLookupTable.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace orvane {
namespace {

using compute::Buffer;
using Table = DifferentiableGaussianSplattingLookupTable;

// Opens the table's buffers and search to the tests.
struct Inspect : Table {
    using Table::Table;
    using Table::ElementCount;
    using Table::KNNSearch;
    using Table::NDGaussians;
    using Table::meanBuffer;
    using Table::sigmaBuffer;
    using Table::valueBuffer;
};

// The order of the members matters: the stream is created from the device, so the device must be
// initialized first, and it is destroyed last.
struct Fixture {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
};

// Copies the vector element by element into a buffer of exactly the same size, which Train can
// then check against its batch size.
Buffer<float> Upload(const std::vector<float> &v) {
    Buffer<float> b{v.size()};
    for (size_t i = 0; i < v.size(); ++i) b.write(i, v[i]);
    return b;
}

TEST(DifferentiableGaussianSplattingLookupTable, InitialGridAndConstantHalf) {
    Fixture f;
    // The arguments are dimension, channels and resolution: two inputs, three outputs and two
    // means per axis, hence 2 x 2 = 4 Gaussians.
    Inspect t(f.device, 2, 3, 2);
    t.Initialize(f.stream);
    ASSERT_EQ(t.ElementCount(), 4u);
    // Means lie on the unit square including its corners, with the first coordinate changing
    // fastest: (0,0), (1,0), (0,1), (1,1).
    const float means[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(t.meanBuffer.read(i), means[i]) << i;
    for (uint32_t g = 0; g < 4; ++g) EXPECT_FLOAT_EQ(t.sigmaBuffer.read(g), 0.70710677f);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(t.valueBuffer.read(i), 0.5f);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int dim : {1, 2, 3}) {
        Table table(f.device, dim, 2, 4);
        table.Initialize(f.stream);
        for (int q = 0; q < 200; ++q) {
            // The point always has room for three coordinates, of which a table of lower dimension
            // uses the leading ones. The outputs start at -1 so that a channel left unwritten
            // fails.
            float x[3] = {u(rng), u(rng), u(rng)}, out[2] = {-1, -1};
            table.KernelEvaluate(x, out);
            // All values are 0.5, so the blend can return 0.5 at every point only if its weights
            // are normalized to sum to one.
            EXPECT_NEAR(out[0], 0.5f, 1e-6f) << dim;
            EXPECT_NEAR(out[1], 0.5f, 1e-6f) << dim;
        }
    }
}

// The two nearest means within squared distance 5, by looking at all.
std::vector<uint32_t> BruteForceNearest(const Inspect &t, const float *x, int D) {
    // Pairs sort by squared distance first and then by index, so ties are listed in a fixed order
    // here, though the table's own search need not follow it.
    std::vector<std::pair<float, uint32_t>> all;
    for (uint32_t g = 0; g < t.ElementCount(); ++g) {
        float d2 = 0.0f;
        for (int d = 0; d < D; ++d) {
            // Means are packed Gaussian by Gaussian, so coordinate d of Gaussian g is at g * D +
            // d.
            const float diff = x[d] - t.meanBuffer.read(g * D + d);
            d2 += diff * diff;
        }
        if (d2 < 5.0f) all.push_back({d2, g});
    }
    std::sort(all.begin(), all.end());
    std::vector<uint32_t> best;
    for (size_t i = 0; i < std::min<size_t>(2, all.size()); ++i) best.push_back(all[i].second);
    while (best.size() < 2) best.push_back(0u); // empty slots hold Gaussian 0
    return best;
}

TEST(DifferentiableGaussianSplattingLookupTable, SearchAgreesWithBruteForceAfterMeansMove) {
    Fixture f;
    std::mt19937 rng(9);
    // Reaches 0.2 beyond the unit range on both sides, so queries outside the initial grid are
    // covered as well.
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    for (int D : {1, 2, 3}) {
        Inspect t(f.device, D, 1, 5);
        t.Initialize(f.stream);
        // Move every mean at random and rebuild, as a training step does.
        std::vector<float> inputs(64 * D), targets(64);
        for (float &v : inputs) v = u(rng);
        for (float &v : targets) v = u(rng);
        Buffer<float> in = Upload(inputs), out = Upload(targets);
        // With u between -0.2 and 1.2, each coordinate moves by at most 0.3 x 0.7 = 0.21, nearly a
        // whole grid step of 0.25, so the nearest neighbours really do change. Writing to the
        // buffer directly leaves the search structure built from the old means until Train runs.
        for (uint32_t i = 0; i < t.meanBuffer.size(); ++i) t.meanBuffer.write(i, t.meanBuffer.read(i) + 0.3f * (u(rng) - 0.5f));
        t.Train(f.stream, in, out, 64, 0.01f);
        // Train only queues work on the stream; the means read by the search and by the
        // brute-force check are settled after this wait.
        f.stream.synchronize();
        for (int q = 0; q < 300; ++q) {
            float x[3] = {u(rng), u(rng), u(rng)};
            Inspect::NDGaussians g;
            t.KNNSearch(g, x);
            const std::vector<uint32_t> expected = BruteForceNearest(t, x, D);
            // Equal distances may list either first; compare the distances.
            for (int k = 0; k < 2; ++k) {
                float a = 0.0f, b = 0.0f;
                for (int d = 0; d < D; ++d) {
                    a += std::pow(x[d] - t.meanBuffer.read(g.indices[k] * D + d), 2.0f);
                    b += std::pow(x[d] - t.meanBuffer.read(expected[k] * D + d), 2.0f);
                }
                EXPECT_FLOAT_EQ(a, b) << "D " << D << " query " << q << " slot " << k;
            }
        }
    }
}

// Checks the derivatives of the scaled squared error with respect to every sigma, mean and value
// of the two blended Gaussians. Each one is compared with the slope found by nudging that single
// parameter.
TEST(DifferentiableGaussianSplattingLookupTable, GradientMatchesCentralDifferences) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int D : {1, 2, 3}) {
        for (int C : {1, 3}) {
            for (int trial = 0; trial < 4; ++trial) {
                // The arrays are sized for the largest case, two Gaussians with three coordinates
                // or channels each. Smaller cases use only the packed front part, indexed k * D +
                // d or k * C + j.
                double sigmas[2], means[2 * 3], values[2 * 3], x[3], y[3];
                // Sigmas stay between 0.2 and 0.8, away from zero, where the weights would change
                // too sharply for finite differences.
                for (double &s : sigmas) s = 0.2 + 0.6 * u(rng);
                for (double &m : means) m = u(rng);
                for (double &v : values) v = 2.0 * u(rng) - 1.0;
                for (double &c : x) c = u(rng);
                for (double &c : y) c = u(rng);
                // The factor is passed to BlendGradient and also applied in the loss below; both
                // must use the same one or the slopes would differ by a constant ratio.
                const double scale = 1.0 / (C * 7.0);
                double gS[2], gM[6], gV[6];
                Table::BlendGradient<double>(D, C, sigmas, means, values, x, y, scale, gS, gM, gV);
                // Captures by reference, so each call sees the parameter that the helper below has
                // just changed.
                auto loss = [&] {
                    double out[3];
                    Table::Blend<double>(D, C, sigmas, means, values, x, out);
                    double l = 0.0;
                    for (int j = 0; j < C; ++j) l += (y[j] - out[j]) * (y[j] - out[j]);
                    return scale * l;
                };
                auto central = [&](double &p) {
                    // The step suits double precision: rounding contributes roughly 1e-16 / 1e-6 =
                    // 1e-10, well under the tolerance. In float, a change this small would be
                    // mostly lost.
                    const double h = 1e-6, saved = p;
                    p = saved + h;
                    const double up = loss();
                    p = saved - h;
                    const double down = loss();
                    // Restores the saved value instead of adding the step back, which could leave
                    // a rounding error for the next parameter.
                    p = saved;
                    return (up - down) / (2.0 * h);
                };
                for (int k = 0; k < 2; ++k) {
                    // The absolute part of the tolerance covers gradients near zero, and the
                    // relative part covers large ones.
                    EXPECT_NEAR(gS[k], central(sigmas[k]), 1e-7 + 1e-5 * std::abs(gS[k])) << D << C << trial;
                    for (int d = 0; d < D; ++d)
                        EXPECT_NEAR(gM[k * D + d], central(means[k * D + d]), 1e-7 + 1e-5 * std::abs(gM[k * D + d]))
                            << D << C << trial;
                    for (int j = 0; j < C; ++j)
                        EXPECT_NEAR(gV[k * C + j], central(values[k * C + j]), 1e-7 + 1e-5 * std::abs(gV[k * C + j]))
                            << D << C << trial;
                }
            }
        }
    }
}

TEST(DifferentiableGaussianSplattingLookupTable, TrainingLowersTheErrorOnASmoothTarget) {
    Fixture f;
    // Two inputs, two channels and six means per axis make 36 Gaussians, enough to follow the
    // smooth target without fitting it exactly.
    Table t(f.device, 2, 2, 6);
    t.Initialize(f.stream);
    auto target = [](float x, float y, int j) {
        return j == 0 ? 0.5f + 0.4f * std::sin(3.0f * x) * std::cos(2.0f * y) : x * y;
    };
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // The probe points are drawn once and kept, so the errors before and after training are
    // measured at the same places. The training batches are fresh draws from the same generator.
    std::vector<float> probe(2 * 500);
    for (float &v : probe) v = u(rng);
    auto error = [&] {
        double e = 0.0;
        for (int q = 0; q < 500; ++q) {
            float out[2];
            t.KernelEvaluate(&probe[2 * q], out);
            for (int j = 0; j < 2; ++j) e += std::pow(out[j] - target(probe[2 * q], probe[2 * q + 1], j), 2.0);
        }
        // The sum covers 500 points with two channels each, hence the mean over 1000 values.
        return e / 1000.0;
    };
    // At this point the table still returns 0.5 everywhere, so this is the error of a constant
    // guess.
    const double before = error();
    const int batch = 512;
    std::vector<float> inputs(2 * batch), targets(2 * batch);
    for (int step = 0; step < 300; ++step) {
        for (int s = 0; s < batch; ++s) {
            inputs[2 * s] = u(rng);
            inputs[2 * s + 1] = u(rng);
            for (int j = 0; j < 2; ++j) targets[2 * s + j] = target(inputs[2 * s], inputs[2 * s + 1], j);
        }
        Buffer<float> in = Upload(inputs), out = Upload(targets);
        t.Train(f.stream, in, out, batch, 0.01f);
        // The input and target buffers are destroyed at the end of each pass, so the queued
        // training step must finish first.
        f.stream.synchronize();
    }
    const double after = error();
    EXPECT_TRUE(std::isfinite(after));
    // The bound asks for a clear improvement, not a particular final error, so small numerical
    // differences do not break the test.
    EXPECT_LT(after, 0.25 * before) << before << " -> " << after;
}

TEST(DifferentiableGaussianSplattingLookupTable, UnderflowingWeightsStayFinite) {
    Fixture f;
    Inspect t(f.device, 2, 1, 2);
    t.Initialize(f.stream);
    // Narrow Gaussians with distinct values: between two means both plain
    // weights underflow, and the nearer mean's value wins.
    for (uint32_t g = 0; g < 4; ++g) {
        // With the usual exp(-d^2 / (2 sigma^2)), the nearer mean at distance 0.4 gives 0.16 /
        // 0.0002 = 800, and exp(-800) is zero even in double. Normalizing such weights directly
        // would be 0 / 0.
        t.sigmaBuffer.write(g, 0.01f);
        // Each value equals its Gaussian's index, so the output shows which one won.
        t.valueBuffer.write(g, static_cast<float>(g));
    }
    const float x[2] = {0.4f, 0.0f}; // nearer to (0, 0) than to (1, 0)
    float out[1] = {-1.0f};
    t.KernelEvaluate(x, out);
    EXPECT_TRUE(std::isfinite(out[0]));
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    // Far outside every radius: both slots fall back to Gaussian 0.
    const float far[2] = {50.0f, -40.0f};
    // The squared distance is thousands of units, far past the search limit of 5, so no mean
    // qualifies.
    t.KernelEvaluate(far, out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(DifferentiableGaussianSplattingLookupTable, RefusesSizesWithoutAGrid) {
    Fixture f;
    const struct {
        // The refused sizes are a resolution too small to span an axis, zero or negative counts,
        // and a dimension or channel count that is too large. The last case asks for 1000^4 =
        // 10^12 Gaussians, more than a 32-bit index can number.
        int dimension, channels, resolution;
    } cases[] = {{2, 1, 1}, {2, 1, 0}, {0, 1, 4}, {2, 0, 4}, {-1, 1, 4}, {9, 1, 2}, {1, 17, 4}, {4, 1, 1000}};
    for (const auto &c : cases)
        EXPECT_THROW(Table(f.device, c.dimension, c.channels, c.resolution), std::invalid_argument)
            << c.dimension << " " << c.channels << " " << c.resolution;
    // A batch larger than its buffers is refused and trains nothing.
    Inspect t(f.device, 1, 1, 3);
    t.Initialize(f.stream);
    Buffer<float> in = Upload({0.2f, 0.4f}), out = Upload({1.0f, 1.0f});
    // The buffers hold two samples while the batch asks for three.
    t.Train(f.stream, in, out, 3, 0.1f);
    // Targets of 1 would have pulled the values above 0.5, so unchanged values show that no step
    // was taken, not even on the two samples present.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(t.valueBuffer.read(i), 0.5f);
}

} // namespace
} // namespace orvane
