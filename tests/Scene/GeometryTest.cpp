/*
 * Checks the starting values of freshly built scene records, the bit arithmetic of Geometry's
 * flags and visibility mask, and the buffer size that a Primvar allocates for its element type.
 * Each test builds its own objects, so no state passes between them and their order does not
 * matter.
 */
#include "Scene/Geometry.h"
#include "Scene/Points.h"
#include "Scene/Primvar.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Geometry, DefaultsOfANewGeometry) {
    const Geometry g("m");
    EXPECT_EQ(g.id, "m");
    EXPECT_TRUE(g.materialId.empty());
    EXPECT_EQ(g.auxiliaryName, "default");
    EXPECT_EQ(g.lodRange, std::make_pair(0, 0));
    EXPECT_TRUE(g.primvars.empty());
    EXPECT_EQ(g.GetFlags(), 0u);
    EXPECT_EQ(g.GetVisibilityMask(), RAY_MASK_ALL);
}

TEST(Geometry, SetFlagSetsAndClearsExactlyTheMaskBits) {
    Geometry g("m");
    // 0x180 sets two bits and clearing 0x100 leaves 0x80, so a clear that zeroed the whole word
    // would fail.
    g.SetFlag(0x180, true);
    g.SetFlag(0x100, false);
    EXPECT_EQ(g.GetFlags(), 0x80u);
    g.SetVisibilityMask(static_cast<RAY_MASK>(RAY_MASK_ALL & ~RAY_MASK_CAMERA));
    EXPECT_EQ(g.visibilityMask, 0xFE);
}

TEST(Primvar, ConstructorSizesDataByElementType) {
    const struct {
        PrimvarDataType type;
        // Sizes for 10 elements. Float3 takes 160 bytes, 16 an element like Float4, not a packed
        // 120; the cast value 7 gives an empty buffer.
        size_t bytes;
    } cases[] = {{PrimvarDataType::Float, 40},   {PrimvarDataType::Float2, 80}, {PrimvarDataType::Float3, 160},
                 {PrimvarDataType::Float4, 160}, {PrimvarDataType::UInt, 40},  {static_cast<PrimvarDataType>(7), 0}};
    for (const auto &c : cases) {
        const Primvar p(PrimvarVaryingType::Vertex, c.type, 10);
        EXPECT_EQ(p.data.size(), c.bytes) << static_cast<int>(c.type);
        EXPECT_EQ(p.numElements, 10u);
        EXPECT_TRUE(p.indices.empty());
        EXPECT_EQ(p.varyingType, PrimvarVaryingType::PerVertex);
    }
}

TEST(Geometry, DerivedRecordsKeepTheirDefaults) {
    const Points points("p");
    EXPECT_EQ(points.id, "p");
    EXPECT_FLOAT_EQ(points.radius, 0.01f);
    const VolumeBound bound("v");
    EXPECT_EQ(bound.auxiliaryName, "default");
    EXPECT_TRUE(bound.asset.empty() && bound.motionTransforms.empty());
    const VolumeAsset asset("smoke/density");
    EXPECT_EQ(asset.name, "smoke/density");
    EXPECT_EQ(asset.kind, VolumeAsset::NANOVDB_FLOAT);
    EXPECT_TRUE(asset.data.empty());
}

} // namespace
} // namespace orvane
