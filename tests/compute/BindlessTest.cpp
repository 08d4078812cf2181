/*
 * Runs bindless arrays through small end-to-end checks and reads the results back through host
 * views or a one-thread shader. Placements and removals are only queued; update() turns the queue
 * into a command, and the slots change when a stream runs that command. The tests therefore follow
 * one order: queue, submit update(), then look into the slot. A slot has separate entries for a
 * buffer, a 2-D texture and a 3-D texture, so changing one leaves the others as they were.
 */
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Compute.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvane::compute;

namespace {

Device cpu() { return Context{"."}.create_device("cpu"); }

// A 2 x 2 RGBA float image whose texel (x, y) is (x, y, 10, 1).
Image<float> corners(Stream &stream) {
    Image<float> image{PixelStorage::FLOAT4, 2u, 2u};
    // Texels are listed row by row with x running fastest, so the second one is texel (1, 0),
    // which the first test reads back as (1, 0, 10, 1).
    const float4 texels[4] = {{0, 0, 10, 1}, {1, 0, 10, 1}, {0, 1, 10, 1}, {1, 1, 10, 1}};
    stream << image.copy_from(texels);
    return image;
}

} // namespace

TEST(Bindless, OneSlotHoldsABufferAndTexturesAtOnce) {
    Device device = cpu();
    Stream stream = device.create_stream();
    BindlessArray bindless = device.create_bindless_array(65536);
    ASSERT_EQ(bindless.size(), 65536u);
    Buffer<float> values = device.create_buffer<float>(4);
    const float host[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    stream << values.copy_from(host);
    Image<float> image = corners(stream);
    Volume<float> volume{PixelStorage::FLOAT1, 1u, 1u, 1u};
    volume.write(uint3{0u}, float4{42.0f});
    // The last valid index of the 65536 slots, so an off-by-one in the range check would show up
    // here.
    const size_t slot = 65535;
    bindless.emplace_on_update(slot, values)
        .emplace_on_update(slot, image, TextureSampler::linear_point_edge())
        .emplace_on_update(slot, volume, TextureSampler::point_edge());
    stream << bindless.update();

    Buffer<float4> out = device.create_buffer<float4>(4);
    auto shader = device.compile<1>([](BindlessArrayView array, uint slot, BufferView<float4> result) {
        const Tex2D tex = array.tex2d(slot);
        // The two buffer reads count differently: read(2) takes element 2, which is 3.5, while the
        // byte buffer's read<float>(4) takes byte offset 4, which is element 1, or 2.5.
        result.write(0, float4{array.buffer<float>(slot).read(2), static_cast<float>(array.buffer<float>(slot).size()),
                               array.byte_buffer(slot).read<float>(4), array.tex3d(slot).sample(float3{0.5f}).x});
        result.write(1, tex.sample(float2{0.5f, 0.5f}));            // the mean of the four texels
        result.write(2, tex.read(uint2{1, 0}));
        result.write(3, float4{static_cast<float>(tex.size().x), static_cast<float>(tex.mip_levels()), 0.0f, 0.0f});
    });
    // synchronize() makes the host wait for the shader; out.read() below would otherwise race with
    // its writes.
    stream << shader(bindless.view(), static_cast<uint>(slot), out.view()).dispatch(1u) << synchronize();
    EXPECT_TRUE(all(out.read(0) == float4{3.5f, 4.0f, 2.5f, 42.0f}));
    EXPECT_TRUE(all(out.read(1) == float4{0.5f, 0.5f, 10.0f, 1.0f}));
    EXPECT_TRUE(all(out.read(2) == float4{1.0f, 0.0f, 10.0f, 1.0f}));
    EXPECT_TRUE(all(out.read(3) == float4{2.0f, 1.0f, 0.0f, 0.0f}));
    // The slot's sampler is the one given with the image.
    EXPECT_EQ(bindless.tex2d(slot).sampler(), TextureSampler::linear_point_edge());
}

TEST(Bindless, ChangesTakeEffectWhenTheUpdateRuns) {
    Device device = cpu();
    Stream stream = device.create_stream();
    BindlessArray bindless{16};
    Buffer<uint> first = device.create_buffer<uint>(1), second = device.create_buffer<uint>(1);
    first.write(0, 1u), second.write(0, 2u);
    Image<float> image = corners(stream);

    bindless.emplace_on_update(3, first).emplace_on_update(3, image, TextureSampler::point_edge());
    EXPECT_TRUE(bindless.dirty());
    EXPECT_FALSE(bindless.view().has_buffer(3)); // queued, not applied
    EXPECT_FALSE(bindless.view().has_tex2d(3));
    // Taking the command empties the queue, so the array is no longer dirty although the slots
    // still hold their old contents. The command carries the changes queued so far and nothing
    // queued later.
    Command update = bindless.update();
    EXPECT_FALSE(bindless.dirty());
    // Queued after update() was called: waits for the next update.
    bindless.emplace_on_update(3, second);
    EXPECT_FALSE(bindless.view().has_buffer(3)); // the command has not run yet
    // The generation counts the updates that have run, not those queued.
    EXPECT_EQ(bindless.view().generation(), 0u);
    stream << update;
    EXPECT_EQ(bindless.view().generation(), 1u);
    EXPECT_TRUE(bindless.view().same_array(bindless.view()));
    EXPECT_FALSE(bindless.view().same_array(BindlessArray{16}.view()));
    ASSERT_TRUE(bindless.view().has_buffer(3));
    // Reads 1 from the first buffer: the second one was queued after the command was taken and
    // must not have slipped into it.
    EXPECT_EQ(bindless.buffer<uint>(3).read(0), 1u);
    EXPECT_TRUE(bindless.view().has_tex2d(3));

    // Removal of the texture and the later placement apply together, in order.
    bindless.remove_tex2d_on_update(3);
    EXPECT_TRUE(bindless.view().has_tex2d(3));
    stream << bindless.update();
    EXPECT_FALSE(bindless.view().has_tex2d(3));
    EXPECT_EQ(bindless.buffer<uint>(3).read(0), 2u); // the buffer stays: entries are kept apart

    // Both changes sit in one batch, so this fails if a batch applies its removals before its
    // placements.
    bindless.emplace_on_update(5, first).remove_buffer_on_update(5);
    stream << bindless.update();
    EXPECT_FALSE(bindless.view().has_buffer(5)); // the later change wins
    bindless.remove_buffer_on_update(3);
    stream << bindless.update();
    EXPECT_FALSE(bindless.view().has_buffer(3));
}

TEST(Bindless, BadPlacementsAreReportedAndChangeNothing) {
    BindlessArray bindless{4};
    Buffer<float> buffer{2};
    Image<float> empty;
    std::vector<std::string> errors;
    // The sink refers to the local errors vector, so it has to be reset before the test returns,
    // and before any check that could leave the test early.
    set_log_sink([&](LogLevel l, std::string_view m) { if (l == LogLevel::error) errors.emplace_back(m); });
    bindless.emplace_on_update(4, buffer);
    bindless.emplace_on_update(1, empty, TextureSampler::point_edge());
    // Even a removal, which would have nothing to clear, reports an index outside the four slots.
    // With slot 4 and the empty image that makes three errors, and none of the calls leaves the
    // array dirty.
    bindless.remove_tex3d_on_update(100);
    set_log_sink({});
    EXPECT_EQ(errors.size(), 3u);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("slot 4"), std::string::npos);
    EXPECT_FALSE(bindless.dirty());
}

TEST(Bindless, BuffersAreReadAsAnyElementType) {
    // A slot keeps bytes: a float buffer read through uint views shows its bits.
    BindlessArray bindless{2};
    Buffer<float> floats{3};
    floats.write(1, 1.0f);
    // The view starts at element 1 and spans two floats, or 8 bytes. Element 0 of the slot is
    // therefore floats[1], whose 1.0f has the IEEE 754 bit pattern 0x3F800000.
    bindless.emplace_on_update(0, floats.view().subview(1, 2));
    Stream stream;
    stream << bindless.update();
    const BufferView<uint> bits = bindless.buffer<uint>(0);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits.read(0), 0x3F800000u);
    EXPECT_EQ(bindless.byte_buffer(0).size(), 8u);
}

TEST(Bindless, HugeArraysHoldOnlyTheSlotsInUse) {
    // The geometry array has 2^24 slots; its far end must work without the
    // whole table being allocated.
    constexpr size_t slots = size_t{1} << 24;
    BindlessArray bindless{slots};
    Buffer<uint> values{1};
    values.write(0, 7u);
    bindless.emplace_on_update(slots - 1, values.view());
    Stream stream;
    stream << bindless.update();
    EXPECT_EQ(bindless.size(), slots);
    EXPECT_EQ(bindless.buffer<uint>(slots - 1).read(0), 7u);
    // The neighbour just below must read as empty, which would fail if storage made for the last
    // slot marked others as used.
    EXPECT_FALSE(bindless.view().has_buffer(slots - 2));
    EXPECT_FALSE(bindless.view().has_tex2d(slots - 1));
}

#ifdef ORVANE_COMPUTE_CHECKS
TEST(BindlessDeathTest, EmptySlotsAreCaught) {
    BindlessArray bindless{2};
    EXPECT_DEATH(bindless.buffer<float>(0), "holds no buffer");
    EXPECT_DEATH(bindless.tex2d(1), "holds no 2-D texture");
    // Index 2 is one past the end of this two-slot array, and it is expected to stop with the same
    // message as an empty slot.
    EXPECT_DEATH(bindless.tex3d(2), "holds no 3-D texture");
}
#endif
