// The keys and slots by which the device tables refer to one another: the
// strings the light and volume builds store under (which hosts and light
// graphs also spell), the geometry and texture bindless layout, and the
// global instance id split.

#include "Internal/Records/DeviceKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvane {
namespace {

TEST(DeviceKeys, SpellTheNamesTheBuildsStoreUnder) {
    struct Case {
        std::string key, expected;
    };
    const Case cases[] = {
        {LightDistributionKey("sky"), "sky_dist"},
        {LightDistributionKey("gsLight_0"), "gsLight_0_dist"},
        {VolumeLightMixtureKey("volumeLight_smoke"), "volumeLight_smoke_vdb"},
        {VolumeGridKey("smoke", "density"), "smoke/density"},
        {VolumeGridKey("a/b", "heat"), "a/b/heat"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.key, c.expected);
}

// Every slot number goes into one set, and an insert that reports false means two uses share a
// slot. Entities grow upwards from slot 0 while the top tables and primvars grow downwards from
// the end, so a longer run on either side eventually meets the other.
TEST(DeviceKeys, GeometrySlotsOfEntitiesTopTablesAndPrimvarsNeverMeet) {
    constexpr size_t slots = 64;
    constexpr uint32_t entities = 5, primvars = 22; // 30 entity slots, 6 top slots, 22 primvar slots + 6 = 64
    std::set<size_t> used;
    for (uint32_t d = 0; d < entities; ++d) {
        EXPECT_EQ(MeshSlot(d, MESH_SLOT_TRIANGLES), 6u * d);
        EXPECT_EQ(MeshSlot(d, MESH_SLOT_FACE_MATERIALS), 6u * d + 4u);
        EXPECT_EQ(MeshSlot(d, MESH_SLOT_SHADING_FRAMES), 6u * d + 5u);
        // Curves and meshes use the same six slots per entity with different meanings, so a slot
        // can be read only when the kind of the entity is known.
        EXPECT_EQ(CurveSlot(d, CURVE_SLOT_END_POSITIONS), MeshSlot(d, MESH_SLOT_MOTION));
        for (uint32_t k = 0; k < kGeometryEntitySlots; ++k) EXPECT_TRUE(used.insert(GeometryEntitySlot(d) + k).second);
    }
    for (const size_t top : {MeshEntitiesSlot(slots), InstanceEntitiesSlot(slots), CurveInstancesSlot(slots),
                             CurveIndicesSlot(slots)})
        EXPECT_TRUE(used.insert(top).second) << top;
    EXPECT_EQ(MeshEntitiesSlot(slots), slots - 1u);
    EXPECT_EQ(CurveIndicesSlot(slots), slots - 4u);
    // Primvar j sits at slots - 6 - j, so the 22 buffers here take slots 58 down to 37, above the
    // last entity slot, 29.
    for (uint32_t j = 0; j < primvars; ++j) {
        ASSERT_TRUE(PrimvarBufferFits(slots, j));
        EXPECT_TRUE(used.insert(PrimvarBufferSlot(slots, j)).second) << j;
    }
    EXPECT_EQ(PrimvarBufferSlot(slots, 0u), slots - 6u);
    EXPECT_FALSE(used.count(slots - 5u)) << "the slot between the top tables and the primvars stays free";
    // With 64 slots, index 58 lands on slot 0 and still fits, while 59 would fall below zero and
    // wrap in unsigned arithmetic. The check covers the array bound only: slot 0 is also the first
    // slot of entity 0.
    EXPECT_TRUE(PrimvarBufferFits(slots, slots - 6u));
    EXPECT_FALSE(PrimvarBufferFits(slots, slots - 5u));
    EXPECT_FALSE(PrimvarBufferFits(5u, 0u));
}

TEST(DeviceKeys, VolumeSlotsAreSevenPerRecord) {
    EXPECT_EQ(VolumeGridSlot(0u, VOLUME_SLOT_DENSITY), 0u);
    // Seven slots per record plus the offset of the grid: 7 * 2 + 1 = 15. The light mixture takes
    // the last offset, 6, so record 1 has it at 13 and record 4 at 34, just below record 5.
    EXPECT_EQ(VolumeGridSlot(2u, VOLUME_SLOT_TEMPERATURE), 15u);
    EXPECT_EQ(VolumeGridSlot(1u, VOLUME_SLOT_HEAT), 9u);
    EXPECT_EQ(VolumeLightMixtureSlot(1u), 13u);
    EXPECT_LT(VolumeLightMixtureSlot(4u), VolumeGridSlot(5u, VOLUME_SLOT_DENSITY));
}

TEST(DeviceKeys, InstanceIdsSplitIntoAccelAndLocalIndex) {
    struct Case {
        uint32_t accel, local, id;
    };
    // The accel index fills the top 8 bits and the local index the low 24. The largest local
    // index, 0xFFFFFF, therefore leaves the accel bits at 0, and accel 255 with local 3 gives
    // 0xFF000003.
    const Case cases[] = {{0u, 0u, 0u}, {0u, 0xFFFFFFu, 0xFFFFFFu}, {1u, 7u, (1u << 24) | 7u}, {255u, 3u, 0xFF000003u}};
    for (const Case &c : cases) {
        EXPECT_EQ(GlobalInstanceId(c.accel, c.local), c.id);
        EXPECT_EQ(InstanceAccelIndex(c.id), c.accel);
        EXPECT_EQ(InstanceLocalIndex(c.id), c.local);
    }
}

} // namespace
} // namespace orvane
