// Render buffers: their store is sized from the request and holds the
// core's float4 pixels; deallocation keeps the memory; the beauty buffer
// offers its extra-AOV resource.

#include "HdKsRenderBuffer.h"
#include "HdKsRenderState.h"

#include "UT/UT_HUSDExtraAOVResource.h"

#include <gtest/gtest.h>

namespace {

// One buffer goes through the whole life cycle: unallocated, allocated several times over, then
// finalized. The checks depend on that order, since each step starts from the state the one before
// it left.
TEST(HydraRenderBuffer, StoreFollowsTheRequest) {
    HdKsRenderBuffer buffer(SdfPath("/b"));
    EXPECT_EQ(buffer.Map(), nullptr);
    EXPECT_FALSE(buffer.IsMapped());
    EXPECT_EQ(buffer.GetFormat(), HdFormatInvalid);
    EXPECT_EQ(buffer.GetWidth(), 0u);

    struct Case {
        int width, height;
        HdFormat format;
        bool ok;
        size_t bytes;
    };
    const Case cases[] = {
        {1920, 1080, HdFormatFloat32Vec4, true, size_t{1920} * 1080 * 16},
        // A four-byte format still holds the core's 16-byte pixels.
        {640, 480, HdFormatFloat32, true, size_t{640} * 480 * 16},
        {8, 8, HdFormatInvalid, false, 0},
    };
    // The cases reuse the same buffer, and the refused request comes last on purpose: 0 bytes
    // after a store of 4,915,200 (640 x 480 x 16) shows that a failed Allocate drops the former
    // size instead of keeping it.
    for (const Case &c : cases) {
        EXPECT_EQ(buffer.Allocate(GfVec3i(c.width, c.height, 1), c.format, false), c.ok);
        EXPECT_EQ(buffer.StoreBytes(), c.bytes) << c.width << " x " << c.height;
        EXPECT_EQ(buffer.GetDepth(), 1u);
        EXPECT_FALSE(buffer.IsConverged());
        if (c.ok) {
            EXPECT_EQ(buffer.GetWidth(), unsigned(c.width));
            EXPECT_EQ(buffer.GetHeight(), unsigned(c.height));
            const auto *bytes = static_cast<const uint8_t *>(buffer.Map());
            // The new store must read as zero. Reading its last byte as well, index 33,177,599 for
            // 1920 x 1080, touches the far end of the reported size.
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[c.bytes - 1], 0);
        }
    }
    ASSERT_TRUE(buffer.Allocate(GfVec3i(4, 4, 1), HdFormatFloat32Vec4, false));
    void *memory = buffer.Map();
    buffer.coreAovName = "normal";
    // No Unmap comes before this call, so it is Finalize that has to end the mapping. Map
    // afterwards still returns the old address, although the format is invalid again.
    buffer.Finalize(nullptr);
    EXPECT_FALSE(buffer.IsMapped());
    EXPECT_EQ(buffer.Map(), memory) << "the memory stays reserved";
    EXPECT_EQ(buffer.coreAovName, "normal");
    EXPECT_EQ(buffer.GetFormat(), HdFormatInvalid);
}

TEST(HydraRenderBuffer, OnlyTheBeautyOffersItsResourceAndItMapsNothingOutsideItsStore) {
    HdKsRenderBuffer buffer(SdfPath("/b"));
    ASSERT_TRUE(buffer.Allocate(GfVec3i(4, 4, 1), HdFormatFloat32Vec4, false));
    buffer.coreAovName = "normal";
    EXPECT_TRUE(buffer.GetResource(false).IsEmpty());
    buffer.coreAovName = "beauty";
    const VtValue resource = buffer.GetResource(false);
    ASSERT_TRUE(resource.IsHolding<UT_HUSDExtraAOVResourcePtr>());
    const UT_HUSDExtraAOVResourcePtr &record = resource.UncheckedGet<UT_HUSDExtraAOVResourcePtr>();
    EXPECT_TRUE(record->planeNames.empty());
    // With no plane names even index 0 is out of range, so both calls must return null rather than
    // a pointer into the 4 x 4 store.
    EXPECT_EQ(record->mapFunction(0), nullptr);
    EXPECT_EQ(record->mapFunction(3), nullptr);
}

TEST(HydraRenderBuffer, RemovingABufferErasesOnlyItsBinding) {
    HdKsRenderBuffer bound(SdfPath("/bound")), other(SdfPath("/other"));
    HdKsRenderState *state = HdKsRenderState::Get();
    state->aovBuffers[TfToken("color")] = &bound;
    // The binding is looked up by the buffer's address, so removing a buffer that was never bound
    // must leave the map at one entry.
    state->RemoveRenderBuffer(&other);
    EXPECT_EQ(state->aovBuffers.size(), 1u);
    state->RemoveRenderBuffer(&bound);
    EXPECT_TRUE(state->aovBuffers.empty());
    // The state is shared by the whole process; destroying it keeps this test's state from
    // reaching later tests.
    HdKsRenderState::Destroy();
}

} // namespace
