#include "Internal/Utility/BlueNoise.h"
#include "Internal/Utility/Pmj02Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace orvane;
using compute::uint2;

namespace {

uint2 point(uint32_t set, uint32_t i) {
    const auto words = Pmj02bnPoints();
    const size_t e = size_t{set} * kPmj02PointsPerSet + i;
    return uint2{words[2 * e], words[2 * e + 1]};
}

// One point of the first `count` in every cell of 2^p columns by 2^q rows.
bool stratified(uint32_t set, uint32_t count, uint32_t p, uint32_t q) {
    std::vector<uint8_t> seen(size_t{1} << (p + q), 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint2 v = point(set, i);
        const uint32_t cx = p ? v.x >> (32 - p) : 0, cy = q ? v.y >> (32 - q) : 0;
        if (seen[(size_t{cx} << q) | cy]++) return false;
    }
    return true;
}

// Smallest toroidal distance between any two of the points, by brute force.
double min_torus_distance(const std::vector<std::pair<double, double>> &pts) {
    double best = 1e9;
    for (size_t i = 0; i < pts.size(); ++i)
        for (size_t j = i + 1; j < pts.size(); ++j) {
            double dx = std::abs(pts[i].first - pts[j].first), dy = std::abs(pts[i].second - pts[j].second);
            dx = std::min(dx, 1.0 - dx);
            dy = std::min(dy, 1.0 - dy);
            best = std::min(best, dx * dx + dy * dy);
        }
    return std::sqrt(best);
}

// The tables come from a generation step of the build; without it only
// TablesAreBuiltIn fails (and says so), the others have nothing to check.
class Pmj02Table : public ::testing::Test {
protected:
    void SetUp() override {
        if (Pmj02bnPoints().empty() || BlueNoiseMasks().empty()) GTEST_SKIP() << "no generated tables";
    }
};

} // namespace

TEST(Pmj02TableBuild, TablesAreBuiltIn) {
    EXPECT_EQ(Pmj02bnPoints().size(), size_t{2} * kPmj02SetCount * kPmj02PointsPerSet)
        << "the library was built without tools/pmj02_tables";
    EXPECT_EQ(BlueNoiseMasks().size(), size_t{kBlueNoiseLayers} * kBlueNoiseSize * kBlueNoiseSize);
}

TEST_F(Pmj02Table, EveryPrefixIsStratified) {
    for (uint32_t set = 0; set < kPmj02SetCount; ++set) {
        // 4^j points: every elementary interval of area 4^-j, all 2j + 1 splits.
        for (uint32_t j = 0; j <= 8; ++j)
            for (uint32_t p = 0; p <= 2 * j; ++p)
                EXPECT_TRUE(stratified(set, 1u << (2 * j), p, 2 * j - p)) << "set " << set << ", 4^" << j << ", split " << p;
        // 2 * 4^j points: the two near-square splits.
        for (uint32_t j = 0; j <= 7; ++j) {
            EXPECT_TRUE(stratified(set, 2u << (2 * j), j, j + 1)) << "set " << set << ", 2*4^" << j;
            EXPECT_TRUE(stratified(set, 2u << (2 * j), j + 1, j)) << "set " << set << ", 2*4^" << j;
        }
    }
}

TEST_F(Pmj02Table, SetsDifferAndPointsSpreadOut) {
    for (uint32_t set = 0; set < kPmj02SetCount; ++set) {
        for (uint32_t other = set + 1; other < kPmj02SetCount; ++other)
            EXPECT_FALSE(point(set, 0).x == point(other, 0).x && point(set, 1).y == point(other, 1).y);
    }
    // Blue-noise selection keeps prefixes apart: averaged over the sets, the
    // closest pair of a prefix of n points, in units of 1 / sqrt(n), is wider
    // than without selection (about 0.34 for 16 and 0.18 for 256 points).
    for (uint32_t count : {16u, 256u}) {
        double sum = 0.0;
        for (uint32_t set = 0; set < kPmj02SetCount; ++set) {
            std::vector<std::pair<double, double>> pts;
            for (uint32_t i = 0; i < count; ++i) pts.emplace_back(point(set, i).x * 0x1p-32, point(set, i).y * 0x1p-32);
            sum += min_torus_distance(pts) * std::sqrt(double(count));
        }
        EXPECT_GT(sum / kPmj02SetCount, count == 16 ? 0.42 : 0.2) << count;
    }
}

TEST_F(Pmj02Table, BlueNoiseLayersArePermutationsOfFourTimesTheRank) {
    const auto masks = BlueNoiseMasks();
    const uint32_t texels = kBlueNoiseSize * kBlueNoiseSize;
    for (uint32_t layer = 0; layer < kBlueNoiseLayers; ++layer) {
        std::vector<uint8_t> seen(texels, 0);
        bool ok = true;
        for (uint32_t t = 0; t < texels; ++t) {
            const uint16_t v = masks[layer * texels + t];
            ok = ok && v % 4 == 0 && seen[v / 4]++ == 0;
        }
        EXPECT_TRUE(ok) << "layer " << layer;
        // Blue noise: the texels of the lowest sixteenth of ranks (a dither
        // threshold) lie at least two texels apart, where white noise would
        // put neighbours side by side.
        std::vector<std::pair<double, double>> low;
        for (uint32_t t = 0; t < texels; ++t)
            if (masks[layer * texels + t] < 4 * texels / 16)
                low.emplace_back((t % kBlueNoiseSize) / double(kBlueNoiseSize), (t / kBlueNoiseSize) / double(kBlueNoiseSize));
        EXPECT_GE(min_torus_distance(low) * kBlueNoiseSize, 2.0) << "layer " << layer;
    }
}

TEST_F(Pmj02Table, DeviceReadsWrapSetsLayersAndPixels) {
    const auto words = Pmj02bnPoints();
    const auto masks = BlueNoiseMasks();
    std::vector<uint2> table(words.size() / 2);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint2{words[2 * i], words[2 * i + 1]};
    std::vector<uint16_t> volume(masks.begin(), masks.end());
    const compute::BufferView<uint2> t{table.data(), table.size()};
    const compute::BufferView<uint16_t> v{volume.data(), volume.size()};

    for (uint32_t i : {0u, 1u, 4097u, 65535u}) {
        const auto a = _pmj02bn_sample(5, i, t), b = _pmj02bn_sample(0, i, t);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        const auto c = _pmj02bn_sample(7, i, t);
        EXPECT_EQ(c.x, static_cast<float>(point(2, i).x) * 0x1p-32f);
        EXPECT_EQ(c.y, static_cast<float>(point(2, i).y) * 0x1p-32f);
    }
    EXPECT_EQ(_blue_noise(48, uint2{5, 9}, v), _blue_noise(0, uint2{5, 9}, v));
    EXPECT_EQ(_blue_noise(3, uint2{128, 3}, v), _blue_noise(3, uint2{0, 3}, v));
    EXPECT_EQ(_blue_noise(3, uint2{7, 300}, v), _blue_noise(3, uint2{7, 44}, v));
    const uint32_t texels = kBlueNoiseSize * kBlueNoiseSize;
    const auto lowest = std::min_element(masks.begin(), masks.begin() + texels) - masks.begin();
    const auto highest = std::max_element(masks.begin(), masks.begin() + texels) - masks.begin();
    const uint2 lo{static_cast<uint32_t>(lowest % kBlueNoiseSize), static_cast<uint32_t>(lowest / kBlueNoiseSize)};
    const uint2 hi{static_cast<uint32_t>(highest % kBlueNoiseSize), static_cast<uint32_t>(highest / kBlueNoiseSize)};
    EXPECT_EQ(_blue_noise(0, lo, v), 0.0f);
    EXPECT_EQ(_blue_noise(0, hi, v), 65532.0f / 65535.0f);
}
