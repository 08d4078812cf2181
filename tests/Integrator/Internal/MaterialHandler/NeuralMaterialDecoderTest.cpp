// The neural material decoder on a small weight file written here (outputs
// worked out by hand), the latent fetch (UDIM tile clamping, the pyramid at
// fract(uv), the hash grid's corner weights and hash) and the shading normal
// rebuilt from a decoded tangent-space normal.

#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerClosure.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerLatent.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialTestFiles.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

// Writes the first bytes of values under a fixed name in the system's temporary folder and returns
// the full path. The size is in bytes, not floats, so a test can ask for a truncated file.
// Removing the file is left to the caller.
std::string WriteFloats(const std::string &name, const std::vector<float> &values, size_t bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    test::WriteFloats(path, values, bytes);
    return path;
}

using test::TinyWeightFile;

// The file is removed before the load result is asserted, because ASSERT_TRUE returns from the
// test at once on failure and would leave the file behind. Decoding then works from the weights in
// memory.
TEST(NeuralMaterialDecoderTest, TinyWeightFileGivesHandComputedParameters) {
    const std::vector<float> file = TinyWeightFile();
    const std::string path = WriteFloats("orvane_neural_tiny_weights.bin", file, file.size() * sizeof(float));
    decoder::NetworkWeights weights;
    const bool loadedWeights = decoder::LoadNetworkWeights(path, weights);
    std::filesystem::remove(path);
    ASSERT_TRUE(loadedWeights);

    struct Case {
        float x0, x1, x2;
        float normalX, baseR, baseG, baseB, metalness, ior, anisotropy;
        bool thinWalled;
    };
    // Each row gives three inputs and the outputs they must decode to. The two rows cover both
    // sides of the limits: the normal's x may be negative or above 1 (-0.25 and 2), while a colour
    // channel of 1.1 and an index of refraction of 2 both come out as 1.
    const Case cases[] = {
        // h = (0.25, 0.25, 1): o30 = 0.5 exactly is not thin-walled; o4 = 1.1 clamps.
        {0.25f, 0.5f, 0.25f, -0.25f, 0.125f, 0.25f, 1.0f, 0.0f, 0.5f, 0.5f, false},
        // h = (1, 0, 0): ReLU cuts h1 and h2; o0 = 2 stays unclamped; o22 = 2 clamps.
        {1.0f, 0.0f, 0.5f, 2.0f, 0.5f, 0.0f, 0.1f, 0.0f, 1.0f, 0.0f, true},
    };
    for (const Case &c : cases) {
        decoder::Latent latent{};
        latent[0] = c.x0, latent[1] = c.x1, latent[2] = c.x2;
        // The filler is deliberately not zero: if a weight were applied to the wrong input, the 7
        // would shift the outputs, where a 0 would hide the mistake.
        for (size_t i = 3; i < latent.size(); ++i) latent[i] = 7.0f; // zero weights: no effect
        const StandardMaterialParameters p = decoder::DecodeParameters(weights, latent);
        EXPECT_FLOAT_EQ(p.tangentNormal.x, c.normalX);
        EXPECT_FLOAT_EQ(p.tangentNormal.y, 0.0f);
        EXPECT_FLOAT_EQ(p.baseColor.x, c.baseR);
        EXPECT_FLOAT_EQ(p.baseColor.y, c.baseG);
        EXPECT_FLOAT_EQ(p.baseColor.z, c.baseB);
        EXPECT_FLOAT_EQ(p.metalness, c.metalness);
        EXPECT_FLOAT_EQ(p.specularIOR, c.ior);
        EXPECT_FLOAT_EQ(p.specularAnisotropy, c.anisotropy);
        EXPECT_EQ(p.thinWalled, c.thinWalled);
        EXPECT_FLOAT_EQ(p.coat, 0.0f);
    }
}

// Covers two ways a load can fail, a file one float (4 bytes) too short and a path that does not
// exist. Both must return false and leave the caller's weights as they were.
TEST(NeuralMaterialDecoderTest, WeightFileOfWrongSizeLeavesWeightsUnchanged) {
    const std::vector<float> file = TinyWeightFile();
    const std::string shortFile =
        WriteFloats("orvane_neural_short_weights.bin", file, (file.size() - 1) * sizeof(float));
    // Starting from the default weights gives a known state to compare with, so a load that
    // overwrote the compared arrays before noticing the short file would show up below.
    decoder::NetworkWeights weights = decoder::DefaultNetworkWeights();
    EXPECT_FALSE(decoder::LoadNetworkWeights(shortFile, weights));
    EXPECT_FALSE(decoder::LoadNetworkWeights(shortFile + ".missing", weights));
    EXPECT_EQ(weights.b2, decoder::DefaultNetworkWeights().b2);
    EXPECT_EQ(weights.w1, decoder::DefaultNetworkWeights().w1);
    std::filesystem::remove(shortFile);
}

// The slot is the material's first slot plus the tile that the integer part of uv selects, clamped
// to the tile counts. For tiled, with first slot 5 and 2 x 1 tiles, u = 1.25 gives tile 1 and slot
// 6, and u = 7 clamps to the same tile. A huge coordinate must be clamped before it becomes an
// integer, since that conversion is undefined in C++ when out of range; NaN falls to tile 0. With
// tile counts of zero, single stays at slot 9.
TEST(NeuralMaterialLatentTest, TileIndicesAreClampedToTheMaterialsTiles) {
    const NeuralMaterial tiled{5, kNeuralTypeTiles, 2, 1};
    const NeuralMaterial single{9, kNeuralTypePyramid, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        NeuralMaterial m;
        float2 uv;
        uint32_t slot;
    };
    const Case cases[] = {
        {tiled, {1.25f, 0.5f}, 6},   {tiled, {0.5f, 0.5f}, 5},  {tiled, {-0.5f, -3.0f}, 5},
        {tiled, {7.0f, 3.0f}, 6},    {tiled, {1e30f, 0.0f}, 6}, {tiled, {nan, nan}, 5},
        {single, {3.0f, 2.0f}, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(neural::ApplyUdimTileOffset(c.m, c.uv), c.slot) << c.uv.x << ", " << c.uv.y;
}

TEST(NeuralMaterialLatentTest, PyramidIsSampledAtFractionalUvWithFeatures) {
    // Three 2 x 2 levels: texel (x, y) of level l holds (l, x, y) + 10 (y * 2 + x).
    compute::Stream stream;
    // Declared outside the loop so that the textures stay alive while the fetches read them
    // through the bindless array.
    std::vector<compute::Image<float>> images;
    compute::BindlessArray bindless{16};
    for (uint32_t l = 0; l < 3; ++l) {
        std::vector<float4> texels;
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x)
                texels.push_back(float4{float(l), float(x), float(y), 1.0f} + float4{10.0f * (y * 2 + x)});
        images.emplace_back(compute::PixelStorage::FLOAT4, compute::uint2{2u, 2u}, 1u);
        stream << images.back().copy_from(texels.data());
        // The three levels of pyramid slot s sit at 3 s + l, so slot 1 uses entries 3 to 5. Edge
        // addressing matters for the first fetch: wrapping would blend the corner texel with those
        // on the opposite side.
        bindless.emplace_on_update(3 + l, images.back(), compute::TextureSampler::linear_point_edge());
    }
    // The entries queued by emplace_on_update take effect with this update, and the wait completes
    // the uploads before the fetches below read the textures on the host.
    stream << bindless.update() << compute::synchronize();

    // uv (3, 2) is sampled at (0, 0): clamped to the corner texel (0, 0).
    const decoder::Latent a = neural::FetchPyramidLatent(float2{3.0f, 2.0f}, bindless.view(), 1u);
    for (uint32_t l = 0; l < 3; ++l) {
        EXPECT_FLOAT_EQ(a[3 * l], float(l));
        EXPECT_FLOAT_EQ(a[3 * l + 1], 0.0f);
        EXPECT_FLOAT_EQ(a[3 * l + 2], 0.0f);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a[9 + k], 0.0f, 1e-6f);
        EXPECT_NEAR(a[12 + k], 1.0f, 1e-6f);
    }
    // uv (1.5, 0.5) is the centre: the mean of the four texels.
    const decoder::Latent b = neural::FetchPyramidLatent(float2{1.5f, 0.5f}, bindless.view(), 1u);
    // The texel offsets 0, 10, 20 and 30 average to 15. Level 0 adds 0 to the first channel, and x
    // and y each average 0.5 in the other two, hence 15.5.
    EXPECT_NEAR(b[0], 15.0f, 1e-5f);
    EXPECT_NEAR(b[1], 15.5f, 1e-5f);
    EXPECT_NEAR(b[2], 15.5f, 1e-5f);
    EXPECT_NEAR(b[9], std::sin(kNeuralTwoPi * 0.5f), 1e-6f);
    EXPECT_NEAR(b[13], std::cos(kNeuralTwoPi * 0.5f * 2.0f), 1e-6f);
    // A slot without textures reads zero channels.
    const decoder::Latent c = neural::FetchPyramidLatent(float2{0.5f, 0.5f}, bindless.view(), 4u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], 0.0f);
}

TEST(NeuralMaterialLatentTest, HashGridBlendsHashedCorners) {
    // The expectations further down call the same hash with the same seeds, so they would follow
    // any change to either. These literal values are what pins them.
    EXPECT_EQ(ngp_hash3(compute::int3{0, 0, 0}, neural::kHashGridSeeds[0], 131072u), 0x179B1u);
    EXPECT_EQ(neural::kHashGridSeeds[1], 0x3C6EF362u);
    EXPECT_EQ(neural::kHashGridSeeds[2], 0xDAA66D13u);

    // Level l, entry h holds (h, h + 0.5, l): exact in float for h < 2^17.
    compute::Stream stream;
    std::vector<compute::Buffer<float>> tables;
    compute::BindlessArray bindless{8};
    for (uint32_t l = 0; l < 3; ++l) {
        std::vector<float> data(3 * 131072);
        for (uint32_t h = 0; h < 131072; ++h) {
            data[3 * h] = float(h);
            data[3 * h + 1] = float(h) + 0.5f;
            data[3 * h + 2] = float(l);
        }
        tables.emplace_back(data.size());
        stream << tables.back().copy_from(data.data()) << compute::synchronize();
        // Unlike the pyramid's entries, the tables start at the material's slot itself, not at
        // three times it: slot 2 uses entries 2 to 4.
        bindless.emplace_on_update(2 + l, tables.back());
    }
    stream << bindless.update() << compute::synchronize();
    const NeuralMaterial m{2, kNeuralTypeHashGrid, 0, 0};

    // P = (1, 1, 1): every level sits on its last lattice point, the only corner with weight.
    const decoder::Latent a = neural::FetchHashGridLatent(m, bindless.view(), float3{1.0f, 1.0f, 1.0f});
    for (uint32_t l = 0; l < 3; ++l) {
        // The lattices have 16, 32 and 64 points a side, so the last indices are 15, 31 and 63. P
        // = 1 scales to exactly that index, and the neighbour one step beyond gets weight 0.
        const int last = (16 << l) - 1;
        const uint32_t h = ngp_hash3(compute::int3{last, last, last}, neural::kHashGridSeeds[l], 131072u);
        EXPECT_FLOAT_EQ(a[3 * l], float(h));
        EXPECT_FLOAT_EQ(a[3 * l + 1], float(h) + 0.5f);
        EXPECT_FLOAT_EQ(a[3 * l + 2], float(l));
    }
    EXPECT_NEAR(a[9], 0.0f, 1e-5f);
    EXPECT_NEAR(a[11], 1.0f, 1e-5f);
    EXPECT_NEAR(a[14], 1.0f, 1e-5f);

    // Level 0 at q = (7.5, 7.25, 7): corners of z = 7 and 8, z weight (1, 0).
    const float3 P{7.5f / 15.0f, 7.25f / 15.0f, 7.0f / 15.0f};
    const decoder::Latent b = neural::FetchHashGridLatent(m, bindless.view(), P);
    // The weights are derived from P in float instead of being written as 0.5, 0.25 and 0, because
    // a small rounding difference in a weight is multiplied by entries as large as 131071.
    const float3 q = P * 15.0f;
    const float tx = q.x - 7.0f, ty = q.y - 7.0f, tz = q.z - 7.0f;
    double expected = 0.0;
    // Bits 0, 1 and 2 of corner choose the upper neighbour in x, y and z. With fractions (0.5,
    // 0.25, 0), the two corners at y = 7, z = 7 weigh 0.375 each, the two at y = 8, z = 7 weigh
    // 0.125 each, and the four at z = 8 weigh nothing.
    for (int corner = 0; corner < 8; ++corner) {
        const int cx = corner & 1, cy = (corner >> 1) & 1, cz = (corner >> 2) & 1;
        const double w = (cx ? tx : 1 - tx) * (cy ? ty : 1 - ty) * (cz ? tz : 1 - tz);
        expected += w * ngp_hash3(compute::int3{7 + cx, 7 + cy, 7 + cz}, neural::kHashGridSeeds[0], 131072u);
    }
    // The tolerance is relative, as the blended value can be large: for 60000 it is 0.6.
    EXPECT_NEAR(b[0], expected, 1e-5 * std::max(1.0, std::abs(expected)));
    // The third channel is the level number in every entry, so blending must return it unchanged,
    // 0 for level 0 and 1 for level 1. This holds only if the corner weights add up to 1.
    EXPECT_NEAR(b[2], 0.0f, 1e-6f);
    EXPECT_NEAR(b[5], 1.0f, 1e-6f);
    // No table at all: zero channels.
    const decoder::Latent c = neural::FetchHashGridLatent(NeuralMaterial{6, 2, 0, 0}, bindless.view(), P);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], 0.0f);
}

TEST(NeuralMaterialClosureTest, DecodedNormalIsFiniteAndUnitLength) {
    ShaderGlobals sg;
    sg.normal = float3{0.0f, 0.0f, 1.0f};
    sg.tangent = float3{1.0f, 0.0f, 0.0f};
    // With this frame T = (-1, 0, 0), B = (0, 1, 0): n = -y T - x B + z N = (y, -x, z).
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float2 tn;
        float3 n;
    };
    // z is rebuilt as the root of 1 - x² - y²: x = 0.6 gives 0.8. For (3, 4) that is 1 - 25, which
    // is negative, so z becomes 0 and normalizing by the length 5 gives (0.8, -0.6, 0). NaN and
    // infinity fall back to the shading normal.
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},  {{0.6f, 0.0f}, {0.0f, -0.6f, 0.8f}},
        {{0.0f, 0.6f}, {0.6f, 0.0f, 0.8f}},  {{3.0f, 4.0f}, {0.8f, -0.6f, 0.0f}}, // z clamped to 0
        {{nan, 0.0f}, {0.0f, 0.0f, 1.0f}},   {{inf, 0.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case &c : cases) {
        const float3 n = neural::DecodeShadingNormal(c.tn, sg);
        EXPECT_NEAR(n.x, c.n.x, 1e-6f) << c.tn.x << ", " << c.tn.y;
        EXPECT_NEAR(n.y, c.n.y, 1e-6f) << c.tn.x << ", " << c.tn.y;
        EXPECT_NEAR(n.z, c.n.z, 1e-6f) << c.tn.x << ", " << c.tn.y;
    }
    // A frame without a usable tangent keeps the shading normal.
    ShaderGlobals degenerate = sg;
    // A tangent parallel to the normal has a zero cross product with it, so no frame can be built.
    // The shading normal must come back unchanged, which is why the comparisons below are exact.
    degenerate.tangent = sg.normal;
    const float3 n = neural::DecodeShadingNormal(float2{0.3f, 0.2f}, degenerate);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
}

} // namespace
} // namespace orvane
