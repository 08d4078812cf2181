// The Vec3f grid reader against NanoVDB's own accessor on grids built with
// NanoVDB's builder (leaves, lower- and upper-node tiles, negative
// coordinates), hand-made root tables, the direction/length blend, and the
// header validation.

#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/NanovdbVec3Accessor.h"
#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/Vec3GridSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::int3;

// The first component stays within 0.5 and 1.5, so a varying voxel cannot be mistaken for the zero
// read outside the tree. At (3, -4, 5) the second is -0.12 - 0.165 = -0.285.
nanovdb::Vec3f Varying(const nanovdb::Coord &c) {
    // Voxels (-1, 0, 0) and (0, 0, 0) are set apart for the blend tests.
    if (c == nanovdb::Coord(-1, 0, 0)) return nanovdb::Vec3f(2.0f, 0.0f, 0.0f);
    if (c == nanovdb::Coord(0, 0, 0)) return nanovdb::Vec3f(0.0f, 2.0f, 0.0f);
    return nanovdb::Vec3f(1.0f + 0.5f * std::sin(0.7f * c[0]), 0.03f * c[1] - 0.011f * c[2] * c[0], 0.2f * c[2]);
}

// The same grid twice: the handle serves NanoVDB's own accessor, the bytes serve the reader under
// test.
struct TestGrid {
    nanovdb::GridHandle<nanovdb::HostBuffer> handle;
    compute::ByteBuffer bytes;
};

// Built on first use and shared by the tests, so they must not write to it; the test that damages
// headers works on a copy.
TestGrid &Grid() {
    static TestGrid grid = [] {
        // The block (8..15)^3 is constant (a lower-node tile), as is the
        // 128^3 region at x = 128 (an upper-node tile).
        auto field = [](const nanovdb::Coord &c) {
            // The bounds match one 8^3 leaf exactly. Shifted by a voxel, the block would straddle
            // several leaves and none of them would be constant.
            if (c[0] >= 8 && c[0] < 16 && c[1] >= 8 && c[1] < 16 && c[2] >= 8 && c[2] < 16)
                return nanovdb::Vec3f(0.0f, -3.0f, 0.5f);
            return Varying(c);
        };
        // The box bounds are inclusive. From -12 to 19 each axis touches the leaves starting at
        // -16, -8, 0, 8 and 16, which makes 125 leaves; pruning the constant one leaves 124.
        TestGrid g{test::BuildVec3Grid({{field, nanovdb::CoordBBox(nanovdb::Coord(-12), nanovdb::Coord(19))},
                                        {[](const nanovdb::Coord &) { return nanovdb::Vec3f(0.25f, 0.5f, -1.0f); },
                                         nanovdb::CoordBBox(nanovdb::Coord(128, 0, 0), nanovdb::Coord(255, 127, 127))}}),
                   {}};
        g.bytes = compute::ByteBuffer{g.handle.size()};
        std::memcpy(g.bytes.data(), g.handle.data(), g.handle.size());
        return g;
    }();
    return grid;
}

nanovdb::Coord C(int3 v) { return nanovdb::Coord(v.x, v.y, v.z); }
float3 F(const nanovdb::Vec3f &v) { return float3{v[0], v[1], v[2]}; }

// The reader addresses the grid by fixed byte offsets. This test ties them to the structs of the
// NanoVDB being compiled against, so a layout change shows up here and not as wrong field values.
TEST(NanovdbVec3AccessorTest, LayoutOfTheInstalledNanoVDB) {
    using A = NanovdbVec3Accessor;
    using Root = nanovdb::NanoRoot<nanovdb::Vec3f>;
    EXPECT_EQ(sizeof(nanovdb::GridData), A::kTreeOffset);
    EXPECT_EQ(sizeof(nanovdb::NanoTree<nanovdb::Vec3f>::DataType), A::kTreeSize);
    EXPECT_EQ(offsetof(nanovdb::GridData, mGridType), A::kGridTypeOffset);
    EXPECT_EQ(offsetof(nanovdb::GridData, mGridSize), A::kGridSizeOffset);
    EXPECT_EQ(offsetof(nanovdb::GridData, mVersion), A::kVersionOffset);
    EXPECT_EQ(static_cast<uint32_t>(nanovdb::GridType::Vec3f), A::kGridTypeVec3f);
    EXPECT_EQ(NANOVDB_MAGIC_NUMBER, A::kMagic);
    EXPECT_EQ(uint32_t{NANOVDB_MAJOR_VERSION_NUMBER}, A::kMajorVersion);
    EXPECT_EQ(sizeof(Root::DataType), A::kRootTiles - A::kRootOffset);
    EXPECT_EQ(sizeof(Root::Tile), A::kRootTileSize);
    EXPECT_EQ(offsetof(Root::Tile, value), A::kTileValue);
    // An upper node has 32^3 = 32768 entries, a lower node 16^3 = 4096 and a leaf 8^3 = 512
    // values. Equal sizes mean that the table ends the struct with no padding behind it.
    EXPECT_EQ(sizeof(nanovdb::NanoUpper<nanovdb::Vec3f>::DataType), A::kUpperTable + A::kEntrySize * 32768u);
    EXPECT_EQ(sizeof(nanovdb::NanoLower<nanovdb::Vec3f>::DataType), A::kLowerTable + A::kEntrySize * 4096u);
    EXPECT_EQ(sizeof(nanovdb::NanoLeaf<nanovdb::Vec3f>::DataType), A::kLeafValues + A::kLeafValueSize * 512u);
}

TEST(NanovdbVec3AccessorTest, VoxelValuesMatchNanoVDB) {
    const TestGrid &g = Grid();
    const NanovdbVec3Accessor reader{g.bytes.view()};
    const auto *grid = g.handle.grid<nanovdb::Vec3f>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(NanovdbVec3Accessor::GridProblem(g.bytes.data(), g.bytes.size()).empty());
    // The varying region spans leaves on both sides of 0, one block of them
    // pruned into a lower-node tile; the constant region is an upper tile.
    EXPECT_EQ(grid->tree().nodeCount(0), 124u);
    // Lower nodes cover 128^3 voxels, so the varying box, which crosses 0 on each axis, needs 2^3
    // = 8. The constant region adds none, being a tile of its upper node.
    EXPECT_EQ(grid->tree().nodeCount(1), 8u);
    int3 lo, hi;
    reader.get_meta_data(lo, hi);
    EXPECT_EQ(C(lo), grid->tree().root().bbox().min());
    EXPECT_EQ(C(hi), grid->tree().root().bbox().max());

    auto acc = grid->getAccessor();
    // The range goes two voxels past the box on both sides, which also compares inactive voxels
    // inside the border leaves. Equality is exact because both sides read the same stored floats.
    for (int i = -14; i <= 21; ++i)
        for (int j = -14; j <= 21; ++j)
            for (int k = -14; k <= 21; ++k) {
                const float3 v = reader.get_value(int3{i, j, k});
                const float3 e = F(acc.getValue(nanovdb::Coord(i, j, k)));
                ASSERT_TRUE(v.x == e.x && v.y == e.y && v.z == e.z) << i << " " << j << " " << k;
            }
    const float3 lowerTile = reader.get_value(int3{10, 11, 12});
    EXPECT_EQ(lowerTile.y, -3.0f);
    const float3 upperTile = reader.get_value(int3{200, 64, 3});
    EXPECT_EQ(upperTile.z, -1.0f);
    EXPECT_EQ(length(reader.get_value(int3{100000, 0, 0})), 0.0f) << "outside every root tile";
    // Root regions are 4096 voxels wide; -5000 lies in the second one below 0, while the tree
    // reaches only into the first.
    EXPECT_EQ(length(reader.get_value(int3{-5000, -5000, -5000})), 0.0f);
}

TEST(NanovdbVec3AccessorTest, BlendsDirectionsAndLengthsSeparately) {
    const TestGrid &g = Grid();
    const NanovdbVec3Accessor reader{g.bytes.view()};
    struct Case {
        const char *name;
        float3 p, expected;
    };
    // The bisector (1, 1, 0) / sqrt(2) times the length 2 gives sqrt(2) in x and y.
    const float s = std::sqrt(2.0f);
    const Case cases[] = {
        // Half way between (2, 0, 0) at x = -1 and (0, 2, 0) at x = 0: the
        // base voxel is floor(-0.5) = -1; length 2, direction the bisector
        // (a component-wise blend would give length sqrt(2)).
        {"between voxels -1 and 0", float3{-0.5f, 0.0f, 0.0f}, float3{s, s, 0.0f}},
        {"on a negative voxel", float3{-1.0f, 0.0f, 0.0f}, float3{2.0f, 0.0f, 0.0f}},
        {"on a voxel", float3{3.0f, -4.0f, 5.0f}, F(Varying(nanovdb::Coord(3, -4, 5)))},
        {"inside a lower tile", float3{9.3f, 10.7f, 12.1f}, float3{0.0f, -3.0f, 0.5f}},
        {"outside the tree", float3{-3000.5f, 0.0f, 0.0f}, float3{0.0f}},
        {"not a number", float3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}, float3{0.0f}},
        {"infinitely far", float3{0.0f, std::numeric_limits<float>::infinity(), 0.0f}, float3{0.0f}},
        {"beyond 32-bit coordinates", float3{0.0f, 0.0f, -5e9f}, float3{0.0f}},
    };
    // Where the surrounding voxels are zero there is no direction to normalise, and the result
    // must be zero, not NaN. Positions that are not finite or do not fit a 32-bit integer must
    // give zero as well, since converting them to int is undefined.
    for (const Case &c : cases) {
        const float3 v = reader.get_value(c.p);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f) << c.name;
    }
}

// A root node alone: the headers, the root and its constant tiles.
std::vector<std::byte> RootOnly(const std::vector<std::pair<compute::uint2, float3>> &tiles) {
    using A = NanovdbVec3Accessor;
    // The vector starts zeroed, so there is no magic number or version: the reader looks up values
    // without them, and GridProblem is the separate check.
    std::vector<std::byte> bytes(A::kRootTiles + A::kRootTileSize * tiles.size());
    // Minimum corner, then maximum corner, at the very start of the root.
    const int32_t box[6] = {-4, -5, -6, 40, 50, 60};
    std::memcpy(bytes.data() + A::kRootOffset, box, sizeof(box));
    const uint32_t count = static_cast<uint32_t>(tiles.size());
    std::memcpy(bytes.data() + A::kRootTileCount, &count, 4);
    for (size_t i = 0; i < tiles.size(); ++i) {
        std::byte *tile = bytes.data() + A::kRootTiles + A::kRootTileSize * i;
        std::memcpy(tile, &tiles[i].first, 8); // key; child offset 0: a constant tile
        // Copied by component, so the tile gets three packed floats whatever the size of float3.
        const float v[3] = {tiles[i].second.x, tiles[i].second.y, tiles[i].second.z};
        std::memcpy(tile + A::kTileValue, v, sizeof(v));
    }
    return bytes;
}

TEST(NanovdbVec3AccessorTest, RootTilesFirstMatchAndDamagedTables) {
    const auto key = [](int3 c) { return NanovdbByteReader::coord_to_key(c); };
    // (-1, 0, 0) and (-4096, 0, 0) share a region and thus a key. The lookup must return the first
    // tile's 1, not the third's 7. The bounding box does not limit lookups: (-4000, 17, 4095) lies
    // outside it and still finds its tile.
    std::vector<std::byte> bytes = RootOnly({{key(int3{-1, 0, 0}), float3{1, 2, 3}},
                                             {key(int3{0, 0, 0}), float3{4, 5, 6}},
                                             {key(int3{-4096, 0, 0}), float3{7, 8, 9}}});
    // The view does not own the bytes, so the tile count overwritten below takes effect in this
    // same reader.
    const NanovdbVec3Accessor reader{compute::ByteBufferView{bytes.data(), bytes.size()}};
    int3 lo, hi;
    reader.get_meta_data(lo, hi);
    EXPECT_EQ(C(lo), nanovdb::Coord(-4, -5, -6));
    EXPECT_EQ(C(hi), nanovdb::Coord(40, 50, 60));
    EXPECT_EQ(reader.get_value(int3{-4000, 17, 4095}).x, 1.0f) << "the region x in [-4096, -1]";
    EXPECT_EQ(reader.get_value(int3{4095, 0, 0}).x, 4.0f);
    EXPECT_EQ(length(reader.get_value(int3{0, -1, 0})), 0.0f) << "no tile for that region";

    // A tile count far beyond the table stops at the buffer's end.
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(bytes.data() + NanovdbVec3Accessor::kRootTileCount, &huge, 4);
    EXPECT_EQ(reader.get_value(int3{5, 5, 5}).y, 5.0f);
    // No key matches here, so the search runs through all three tiles and has to stop at the
    // buffer's end.
    EXPECT_EQ(length(reader.get_value(int3{0, 5000, 0})), 0.0f);
    // A cut grid reads inside its bounds (a fault here ends the program).
    const TestGrid &g = Grid();
    for (size_t cut : {size_t{0}, size_t{900}, size_t{9000}, g.bytes.size() / 2, g.bytes.size() - 4}) {
        const NanovdbVec3Accessor cutReader{g.bytes.view().subview(0, cut)};
        for (int i = -12; i < 20; i += 3) (void)cutReader.get_value(float3{0.5f * i, 0.25f * i, -0.3f * i});
    }
}

TEST(NanovdbVec3AccessorTest, GridProblemRejectsOtherGrids) {
    const TestGrid &g = Grid();
    std::vector<std::byte> good(g.bytes.size());
    std::memcpy(good.data(), g.bytes.data(), good.size());
    nanovdb::GridBuilder<float> floats(0.0f);
    floats([](const nanovdb::Coord &) { return 1.0f; }, nanovdb::CoordBBox(nanovdb::Coord(0), nanovdb::Coord(7)));
    const auto floatGrid = floats.getHandle<>();

    // Each call patches four bytes of a fresh copy, so a case has one wrong field and the stated
    // reason can come from that field alone.
    auto with = [&](uint64_t offset, uint32_t value) {
        std::vector<std::byte> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    struct Case {
        const char *name;
        std::vector<std::byte> bytes;
        const char *reason;
    };
    // The float grid is a valid NanoVDB grid and fails by its value type. The cut one keeps an
    // intact header, whose stated size exceeds the bytes given. 31 << 21 puts 31 into the major
    // version bits.
    const Case cases[] = {
        {"too short", std::vector<std::byte>(good.begin(), good.begin() + 800), "fewer than"},
        {"magic", with(0, 0x12345678u), "magic"},
        {"version", with(NanovdbVec3Accessor::kVersionOffset, 31u << 21), "version"},
        {"float grid",
         std::vector<std::byte>(reinterpret_cast<const std::byte *>(floatGrid.data()),
                                reinterpret_cast<const std::byte *>(floatGrid.data()) + floatGrid.size()),
         "Vec3f"},
        {"cut", std::vector<std::byte>(good.begin(), good.begin() + good.size() / 2), "states"},
        {"tile table", with(NanovdbVec3Accessor::kRootTileCount, 0x7FFFFFFFu), "root table"},
    };
    for (const Case &c : cases) {
        const std::string problem = NanovdbVec3Accessor::GridProblem(c.bytes.data(), c.bytes.size());
        // An accepted grid gives an empty text, in which no reason is found, so wrong acceptance
        // fails here too.
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.name << ": " << problem;
    }
}

} // namespace
} // namespace orvane
