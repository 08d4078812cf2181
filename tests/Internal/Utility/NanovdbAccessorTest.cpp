// The NanoVDB reader against NanoVDB's own accessor and trilinear sampler on
// grids built with NanoVDB's grid builder (leaves, lower- and upper-node
// tiles, negative coordinates), and on hand-made buffers for root tiles and
// damaged data.

#include "Internal/Utility/NanovdbAccessor.h"

#include <gtest/gtest.h>
#include <nanovdb/util/GridBuilder.h>
#include <nanovdb/util/SampleFromVoxels.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::int3;

// Varies everywhere except in the 8^3 block at (8, 8, 8), which the builder
// prunes into a tile of its lower node.
float Value(const nanovdb::Coord &c) {
    if (c[0] >= 8 && c[0] < 16 && c[1] >= 8 && c[1] < 16 && c[2] >= 8 && c[2] < 16) return 7.25f;
    return 1.0f + 0.5f * std::sin(0.7f * c[0]) + 0.03f * c[1] - 0.011f * c[2] * c[0];
}

struct TestGrid {
    nanovdb::GridHandle<nanovdb::HostBuffer> handle;
    compute::ByteBuffer bytes;
};

TestGrid &Grid() {
    static TestGrid grid = [] {
        nanovdb::GridBuilder<float> builder(0.0f);
        builder([](const nanovdb::Coord &c) { return Value(c); }, nanovdb::CoordBBox(nanovdb::Coord(-12, -12, -12), nanovdb::Coord(19, 19, 19)));
        // A constant 128^3 region: pruned into a tile of its upper node.
        builder([](const nanovdb::Coord &) { return 3.5f; },
                nanovdb::CoordBBox(nanovdb::Coord(128, 0, 0), nanovdb::Coord(255, 127, 127)));
        TestGrid g{builder.getHandle<>(), {}};
        g.bytes = compute::ByteBuffer{g.handle.size()};
        std::memcpy(g.bytes.data(), g.handle.data(), g.handle.size());
        return g;
    }();
    return grid;
}

nanovdb::Coord C(int3 v) { return nanovdb::Coord(v.x, v.y, v.z); }

TEST(NanovdbAccessorTest, LayoutOfTheInstalledNanoVDB) {
    EXPECT_EQ(sizeof(nanovdb::GridData), 672u);
    EXPECT_EQ(sizeof(nanovdb::NanoTree<float>::DataType), 64u);
    EXPECT_EQ(sizeof(nanovdb::NanoRoot<float>::DataType), NanovdbAccessor::kRootTiles - NanovdbAccessor::kRootOffset);
    EXPECT_EQ(sizeof(nanovdb::NanoRoot<float>::Tile), NanovdbAccessor::kRootTileSize);
    EXPECT_EQ(sizeof(nanovdb::NanoUpper<float>::DataType),
              NanovdbAccessor::kUpperTable + 8u * 32768u);
    EXPECT_EQ(sizeof(nanovdb::NanoLower<float>::DataType), NanovdbAccessor::kLowerTable + 8u * 4096u);
    EXPECT_EQ(sizeof(nanovdb::NanoLeaf<float>::DataType), NanovdbAccessor::kLeafValues + 4u * 512u);
}

// Every voxel of the built region and a margin around it, through a slot of
// a bindless array, against NanoVDB's tree walk (background 0, which is also
// what the reader gives outside the root tiles).
TEST(NanovdbAccessorTest, VoxelValuesMatchNanoVDB) {
    const TestGrid &g = Grid();
    compute::BindlessArray array{16};
    array.emplace_on_update(5, g.bytes);
    array.update().execute();
    const NanovdbAccessor reader{array.view(), 5u};
    const auto *grid = g.handle.grid<float>();
    ASSERT_NE(grid, nullptr);
    // 5^3 leaves span the varying region, one of them pruned into a lower
    // tile; the constant 128^3 region is an upper tile, not a ninth lower.
    EXPECT_EQ(grid->tree().nodeCount(0), 124u);
    EXPECT_EQ(grid->tree().nodeCount(1), 8u);
    auto acc = grid->getAccessor();

    int3 lo, hi;
    reader.get_meta_data(lo, hi);
    const nanovdb::CoordBBox box = grid->tree().root().bbox();
    EXPECT_EQ(C(lo), box.min());
    EXPECT_EQ(C(hi), box.max());

    for (int i = -14; i <= 21; ++i)
        for (int j = -14; j <= 21; ++j)
            for (int k = -14; k <= 21; ++k)
                ASSERT_EQ(reader.get_value(int3{i, j, k}), acc.getValue(nanovdb::Coord(i, j, k))) << i << " " << j
                                                                                                 << " " << k;
    EXPECT_EQ(reader.get_value(int3{10, 11, 12}), 7.25f) << "lower-node tile";
    EXPECT_EQ(reader.get_value(int3{200, 64, 3}), 3.5f) << "upper-node tile";
    EXPECT_EQ(reader.get_value(int3{100000, 0, 0}), 0.0f) << "outside every root tile";
    EXPECT_EQ(reader.get_value(int3{-5000, -5000, -5000}), 0.0f);
}

TEST(NanovdbAccessorTest, TrilinearMatchesNanoVDBSampler) {
    const TestGrid &g = Grid();
    const NanovdbAccessor reader{g.bytes.view()};
    auto acc = g.handle.grid<float>()->getAccessor();
    auto sampler = nanovdb::createSampler<1>(acc);
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> coordinate{-13.0f, 20.0f};
    for (int n = 0; n < 2000; ++n) {
        const float3 p{coordinate(rng), coordinate(rng), coordinate(rng)};
        const float expected = sampler(nanovdb::Vec3f(p.x, p.y, p.z));
        ASSERT_NEAR(reader.get_value(p), expected, 1e-5f * std::max(1.0f, std::abs(expected)))
            << p.x << " " << p.y << " " << p.z;
    }
    // On a voxel: its value; half way between voxels -1 and 0: their mean.
    EXPECT_EQ(reader.get_value(float3{3, -4, 5}), reader.get_value(int3{3, -4, 5}));
    EXPECT_FLOAT_EQ(reader.get_value(float3{-0.5f, 0, 0}),
                    0.5f * (reader.get_value(int3{-1, 0, 0}) + reader.get_value(int3{0, 0, 0})));
}

// Positions no grid can hold (not finite, or beyond the 32-bit voxel
// coordinates) read 0 instead of converting an unrepresentable floor to int;
// the largest representable ones still read through the tree.
TEST(NanovdbAccessorTest, PositionsBeyondEveryGridReadZero) {
    const TestGrid &g = Grid();
    const NanovdbAccessor reader{g.bytes.view()};
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float3 rows[] = {
        {nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {inf, 0, 0}, {0, -inf, 0}, {3e9f, 0, 0}, {0, 0, -3e9f},
        {2147483648.0f, 0, 0}, {-2147483904.0f, 0, 0}, {2147483520.0f, 1, 1}, {-2147483648.0f, 0, 0},
    };
    for (const float3 &p : rows) EXPECT_EQ(reader.get_value(p), 0.0f) << p.x << " " << p.y << " " << p.z;
    int3 base;
    float3 fraction;
    EXPECT_TRUE(NanovdbByteReader::VoxelBelow(float3{-2147483648.0f, 2147483520.0f, -0.25f}, base, fraction));
    EXPECT_EQ(base.x, std::numeric_limits<int>::min());
    EXPECT_EQ(base.y, 2147483520);
    EXPECT_EQ(base.z, -1);
    EXPECT_EQ(fraction.z, 0.75f);
    EXPECT_FALSE(NanovdbByteReader::VoxelBelow(float3{0, 2147483648.0f, 0}, base, fraction));
}

TEST(NanovdbAccessorTest, KeysAndOffsetsOfNegativeCoordinates) {
    const int3 minusOne{-1, -1, -1};
    const compute::uint2 key = NanovdbAccessor::coord_to_key(minusOne);
    // 0xFFFFF per component: z | y << 21 (low word), x << 10 | y >> 11 (high).
    EXPECT_EQ(key.x, 0xFFEFFFFFu);
    EXPECT_EQ(key.y, 0x3FFFFDFFu);
    EXPECT_EQ(NanovdbAccessor::upper_coord_to_offset(minusOne), 32767u);
    EXPECT_EQ(NanovdbAccessor::lower_coord_to_offset(minusOne), 4095u);
    EXPECT_EQ(NanovdbAccessor::leaf_coord_to_offset(minusOne), 511u);
    EXPECT_EQ(NanovdbAccessor::coord_to_key(int3{4096, 0, 8192}).x, 2u);
    EXPECT_EQ(NanovdbAccessor::coord_to_key(int3{4096, 0, 8192}).y, 1u << 10);
}

// A root node alone: a grid buffer of the headers, the root and its tiles.
std::vector<std::byte> RootOnly(std::vector<std::pair<compute::uint2, float>> tiles) {
    std::vector<std::byte> bytes(NanovdbAccessor::kRootTiles + NanovdbAccessor::kRootTileSize * tiles.size());
    const int32_t box[6] = {-4, -5, -6, 40, 50, 60};
    std::memcpy(bytes.data() + NanovdbAccessor::kRootOffset, box, sizeof(box));
    const uint32_t count = static_cast<uint32_t>(tiles.size());
    std::memcpy(bytes.data() + NanovdbAccessor::kRootTileCount, &count, 4);
    for (size_t i = 0; i < tiles.size(); ++i) {
        std::byte *tile = bytes.data() + NanovdbAccessor::kRootTiles + NanovdbAccessor::kRootTileSize * i;
        std::memcpy(tile, &tiles[i].first, 8); // key; child offset 0: a constant tile
        std::memcpy(tile + 20, &tiles[i].second, 4);
    }
    return bytes;
}

TEST(NanovdbAccessorTest, RootTilesAndEmptyTables) {
    std::vector<std::byte> bytes = RootOnly({{NanovdbAccessor::coord_to_key(int3{5000, 0, 0}), 1.5f},
                                             {NanovdbAccessor::coord_to_key(int3{0, 0, 0}), 2.5f}});
    const NanovdbAccessor reader{compute::ByteBufferView{bytes.data(), bytes.size()}};
    int3 lo, hi;
    reader.get_meta_data(lo, hi);
    EXPECT_EQ(C(lo), nanovdb::Coord(-4, -5, -6));
    EXPECT_EQ(C(hi), nanovdb::Coord(40, 50, 60));
    EXPECT_EQ(reader.get_value(int3{5, 6, 7}), 2.5f);
    EXPECT_EQ(reader.get_value(int3{4100, 4095, 0}), 1.5f);
    EXPECT_EQ(reader.get_value(int3{-1, 0, 0}), 0.0f) << "no tile for that region";

    std::vector<std::byte> empty = RootOnly({});
    EXPECT_EQ(NanovdbAccessor{compute::ByteBufferView(empty.data(), empty.size())}.get_value(float3{1, 2, 3}), 0.0f);
    EXPECT_EQ(NanovdbAccessor{compute::ByteBufferView{}}.get_value(int3{0, 0, 0}), 0.0f);
    compute::BindlessArray array{4};
    EXPECT_EQ((NanovdbAccessor{array.view(), 2u}.get_value(int3{0, 0, 0})), 0.0f) << "empty slot";
}

// A cut or damaged buffer reads 0 where its offsets lead outside it.
TEST(NanovdbAccessorTest, DamagedBuffersReadInsideTheirBounds) {
    const TestGrid &g = Grid();
    // Cut before the tile count: no tiles, zero everywhere.
    for (size_t cut : {size_t{0}, size_t{700}, size_t{763}}) {
        const NanovdbAccessor reader{g.bytes.view().subview(0, cut)};
        EXPECT_EQ(reader.get_value(float3{0.5f, 0.25f, -0.3f}), 0.0f) << cut;
    }
    // Cut inside the tile table or the nodes: lookups stay inside the
    // buffer (a fault here ends the test program), whatever they find.
    for (size_t cut : {size_t{900}, size_t{9000}, g.bytes.size() / 2, g.bytes.size() - 4}) {
        const NanovdbAccessor reader{g.bytes.view().subview(0, cut)};
        for (int i = -12; i < 20; i += 3) (void)reader.get_value(float3{0.5f * i, 0.25f * i, -0.3f * i});
    }
    // A tile count far beyond the table stops at the buffer's end.
    std::vector<std::byte> bytes = RootOnly({{NanovdbAccessor::coord_to_key(int3{0, 0, 0}), 2.5f}});
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(bytes.data() + NanovdbAccessor::kRootTileCount, &huge, 4);
    const NanovdbAccessor reader{compute::ByteBufferView{bytes.data(), bytes.size()}};
    EXPECT_EQ(reader.get_value(int3{1, 1, 1}), 2.5f);
    EXPECT_EQ(reader.get_value(int3{-1, 1, 1}), 0.0f);
}

} // namespace
} // namespace orvane
