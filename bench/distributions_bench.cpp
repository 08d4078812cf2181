// Distribution toolbox speed, each against the textbook form:
// - Distribution2D samples per second on a 2048 x 2048 grid of random
//   weights, against a bisection sampler over the same weights' CDFs (a
//   marginal CDF over the rows and one CDF per row), both fed the same
//   uniform numbers;
// - a kd-tree build over a million random 3-D points by KdTreeBuilder,
//   against a host build that places medians with std::nth_element
//   (single-threaded, recursive, into the same heap order).
// After the runs the speed ratios are printed (above 1: ours is faster).

#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Internal/Utility/KdTreeBuilder.h"

#include <orvane/compute/Device.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

using namespace orvane;
using namespace orvane::compute;

namespace {

// Times two samplers over one weight grid and two kd-tree builders over one point set, then
// compares each pair. Inputs come from function-local statics with fixed seeds, made on first use
// and shared by both sides of a pair. Each benchmark prepares its own structures, then passes its
// work to Timed and stores the returned seconds per item in a global. main reads those globals
// after the runs, so printing must follow RunSpecifiedBenchmarks.
constexpr uint32_t kGrid = 2048;
constexpr size_t kDraws = 1u << 20;
constexpr uint32_t kPoints = 1000000;

// Seconds per item of the last run of each benchmark, for the ratios.
double aliasSeconds = 0.0, bisectionSeconds = 0.0, kdSeconds = 0.0, nthSeconds = 0.0;

// The product of two uniform numbers leans towards small weights with a mean near 0.25, so the
// grid is far from flat. Callers fetch it before timing starts, which keeps its generation out of
// the results.
const std::vector<float> &Weights() {
    static const std::vector<float> w = [] {
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::vector<float> v(size_t{kGrid} * kGrid);
        for (float &x : v) x = u(rng) * u(rng);
        return v;
    }();
    return w;
}

const std::vector<float2> &Uniforms() {
    static const std::vector<float2> u = [] {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        std::vector<float2> v(kDraws);
        for (float2 &x : v) x = float2{d(rng), d(rng)};
        return v;
    }();
    return u;
}

// Times the whole state loop and divides by iterations times items: 10 iterations of 1,048,576
// draws in 0.5 s give about 4.8e-8 s per draw. The library may call a benchmark several times
// while choosing an iteration count, and the caller's assignment then overwrites the earlier
// value.
template <typename F>
double Timed(benchmark::State &state, size_t itemsPerIteration, F &&f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) f();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double items = static_cast<double>(state.iterations()) * static_cast<double>(itemsPerIteration);
    state.SetItemsProcessed(static_cast<int64_t>(items));
    return seconds / items;
}

void BM_Distribution2DSample(benchmark::State &state) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    const std::vector<float> &w = Weights();
    Image<float> image = Distribution2D::BuildDistribution2D(device, stream, std::span<const float>{w}, kGrid, kGrid);
    BindlessArray bindless{1};
    bindless.emplace_on_update(0u, image, TextureSampler::point_edge());
    // The slot staged above takes effect through this update, so it must finish before the
    // host-side Sample calls read through the bindless view.
    stream << bindless.update() << synchronize();
    const Distribution2D d{bindless.view(), 0u};
    const std::vector<float2> &u = Uniforms();
    aliasSeconds = Timed(state, kDraws, [&] {
        float sum = 0.0f;
        for (const float2 &x : u) {
            float2 uv;
            float pdf;
            d.Sample(x, uv, pdf);
            sum += uv.x + pdf;
        }
        // Consuming the sum keeps the compiler from dropping the sampling loop.
        benchmark::DoNotOptimize(sum);
    });
}

// The bisection form: CDFs searched per draw.
struct BisectionSampler {
    // Entry y is the unnormalised mass of the rows before y, so row y spans entries y to y + 1.
    std::vector<float> marginal;    // H + 1
    // Row y starts at y * (W + 1), and each row begins again from zero.
    std::vector<float> conditional; // H x (W + 1)
    std::vector<float> rowSums;
    float total = 0.0f;

    // Builds running sums without normalising them; Sample scales its uniform numbers instead.
    // Weights 1 and 3 at the start of a row give entries 0, 1, 4. marginal[0] is zero because
    // resize value-initialises it.
    explicit BisectionSampler(const std::vector<float> &w) {
        conditional.resize(size_t{kGrid} * (kGrid + 1));
        marginal.resize(kGrid + 1);
        rowSums.resize(kGrid);
        for (uint32_t y = 0; y < kGrid; ++y) {
            float *c = &conditional[size_t{y} * (kGrid + 1)];
            c[0] = 0.0f;
            for (uint32_t x = 0; x < kGrid; ++x) c[x + 1] = c[x] + w[size_t{y} * kGrid + x];
            rowSums[y] = c[kGrid];
            marginal[y + 1] = marginal[y] + rowSums[y];
        }
        total = marginal[kGrid];
    }

    // Picks a row by u.y, then a column within that row by u.x, and reuses each remainder as the
    // position inside the cell. upper_bound minus one steps past empty cells: with entries 0, 1,
    // 1, 4 and a target of 1 it yields cell 2, not the empty cell 1. The clamp handles a target
    // equal to the total, which would otherwise land one past the last cell.
    void Sample(const float2 &u, float2 &uv, float &pdf) const {
        const float ty = u.y * total;
        const uint32_t row = static_cast<uint32_t>(
            std::clamp<ptrdiff_t>(std::upper_bound(marginal.begin(), marginal.end(), ty) - marginal.begin() - 1, 0,
                                  kGrid - 1));
        const float *c = &conditional[size_t{row} * (kGrid + 1)];
        const float tx = u.x * rowSums[row];
        const uint32_t col = static_cast<uint32_t>(
            std::clamp<ptrdiff_t>(std::upper_bound(c, c + kGrid + 1, tx) - c - 1, 0, kGrid - 1));
        const float cell = c[col + 1] - c[col];
        // With entries 0, 1, 4 and tx = 2, the column is 1, the cell mass 3 and fx = 1/3. A
        // zero-mass cell uses its centre to avoid dividing by zero.
        const float fx = cell > 0.0f ? (tx - c[col]) / cell : 0.5f;
        // Taken from the marginal entries that the search used, since rounding can make their
        // difference unequal to rowSums[row].
        const float rowMass = marginal[row + 1] - marginal[row];
        const float fy = rowMass > 0.0f ? (ty - marginal[row]) / rowMass : 0.5f;
        uv = float2{(static_cast<float>(col) + fx) / kGrid, (static_cast<float>(row) + fy) / kGrid};
        // Density over the unit square: the cell's probability divided by its area of 1 / kGrid
        // squared. A cell of average weight gets 1, one of twice the average gets 2.
        pdf = cell / total * static_cast<float>(kGrid) * static_cast<float>(kGrid);
    }
};

void BM_BisectionSample(benchmark::State &state) {
    const BisectionSampler s{Weights()};
    const std::vector<float2> &u = Uniforms();
    bisectionSeconds = Timed(state, kDraws, [&] {
        float sum = 0.0f;
        for (const float2 &x : u) {
            float2 uv;
            float pdf;
            s.Sample(x, uv, pdf);
            sum += uv.x + pdf;
        }
        benchmark::DoNotOptimize(sum);
    });
}

// Coordinates are interleaved as x, y, z, so point i starts at 3 * i. Both builders and the
// validation use this layout.
const std::vector<float> &Points() {
    static const std::vector<float> p = [] {
        std::mt19937 rng(23);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<float> v(size_t{kPoints} * 3);
        for (float &x : v) x = u(rng);
        return v;
    }();
    return p;
}

void BM_KdTreeBuild(benchmark::State &state) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    KdTreeBuilder builder;
    builder.CompileShaders(device);
    Buffer<float> points = device.create_buffer<float>(size_t{kPoints} * 3);
    Buffer<uint32_t> indices = device.create_buffer<uint32_t>(kPoints);
    stream << points.copy_from(Points().data());
    std::vector<uint32_t> identity(kPoints);
    std::iota(identity.begin(), identity.end(), 0u);
    kdSeconds = Timed(state, 1, [&] {
        // The build overwrites the indices, so each iteration starts again from the identity
        // order. This upload is part of the measured time.
        stream << indices.copy_from(identity.data());
        builder.GPUBuildTreeInPlace(stream, indices, points, kPoints, 3u);
        // Stream work may still be pending when the calls return; waiting here puts the whole
        // build inside the iteration.
        stream.synchronize();
    });
    std::vector<uint32_t> tree(kPoints);
    stream << indices.copy_to(tree.data()) << synchronize();
    if (!KdTreeBuilder::ValidateKDTree(tree.data(), Points().data(), kPoints, 3)) state.SkipWithError("invalid tree");
}

// Nodes in the left subtree of a complete binary tree of m nodes filled
// left to right (the heap order's shape): half of the nodes above the last
// level, the root aside, and up to half the last level's capacity.
uint32_t LeftSize(uint32_t m) {
    // Needs m >= 1, because above - 1 would wrap round for zero; NthElementBuild returns on empty
    // ranges before calling this.
    uint32_t h = 0; // complete levels
    while ((1u << (h + 1u)) - 1u <= m) ++h;
    const uint32_t above = (1u << h) - 1u;
    const uint32_t last = m - above;
    // For m = 6: h = 2, above = 3 and last = 3, so the left subtree holds 1 + min(3, 2) = 3 nodes,
    // leaving 2 for the right.
    return (above - 1u) / 2u + std::min(last, (1u << h) / 2u);
}

// Builds the subtree at `node` from items[lo, hi), reordering that range in place. Children go to
// 2 * node + 1 and 2 * node + 2, and LeftSize splits the range so that these slots fill the array
// without gaps. `tree` must already have room for every item. The axis cycles x, y, z with depth.
void NthElementBuild(std::vector<uint32_t> &items, size_t lo, size_t hi, uint32_t node, uint32_t depth,
                     std::vector<uint32_t> &tree, const std::vector<float> &p) {
    if (lo >= hi) return;
    const uint32_t m = static_cast<uint32_t>(hi - lo);
    const uint32_t left = LeftSize(m);
    const uint32_t axis = depth % 3u;
    // Afterwards no item before the split has a larger coordinate on this axis, and no item after
    // it a smaller one; equal coordinates may fall on either side.
    std::nth_element(items.begin() + lo, items.begin() + lo + left, items.begin() + hi,
                     [&](uint32_t a, uint32_t b) { return p[size_t{a} * 3 + axis] < p[size_t{b} * 3 + axis]; });
    tree[node] = items[lo + left];
    NthElementBuild(items, lo, lo + left, 2u * node + 1u, depth + 1u, tree, p);
    NthElementBuild(items, lo + left + 1, hi, 2u * node + 2u, depth + 1u, tree, p);
}

void BM_NthElementBuild(benchmark::State &state) {
    const std::vector<float> &p = Points();
    std::vector<uint32_t> items(kPoints), tree(kPoints);
    nthSeconds = Timed(state, 1, [&] {
        // The previous build left the items permuted, so the reset gives each iteration the same
        // input.
        std::iota(items.begin(), items.end(), 0u);
        NthElementBuild(items, 0, kPoints, 0u, 0u, tree, p);
        benchmark::DoNotOptimize(tree.data());
    });
    if (!KdTreeBuilder::ValidateKDTree(tree.data(), p.data(), kPoints, 3)) state.SkipWithError("invalid tree");
}

BENCHMARK(BM_Distribution2DSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BisectionSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NthElementBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A time stays zero if its benchmark was filtered out, so the ratio is printed only when both
    // ran. With 10 ns against 50 ns per draw it prints 5.00, at 100 and 20 million samples/s.
    if (aliasSeconds > 0.0 && bisectionSeconds > 0.0)
        std::printf("Distribution2D alias / bisection speed ratio: %.2f (%.1f vs %.1f million samples/s)\n",
                    bisectionSeconds / aliasSeconds, 1e-6 / aliasSeconds, 1e-6 / bisectionSeconds);
    // These times cover one whole build each, and the "per million points" label depends on
    // kPoints being 1,000,000.
    if (kdSeconds > 0.0 && nthSeconds > 0.0)
        std::printf("kd-tree level build / nth_element build speed ratio: %.2f (%.1f vs %.1f ms per million points)\n",
                    nthSeconds / kdSeconds, 1e3 * kdSeconds, 1e3 * nthSeconds);
    return 0;
}
