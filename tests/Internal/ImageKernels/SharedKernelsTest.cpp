// The shared utility shaders: the six normalization operations (weight-0 and
// negative rows included), zeroing in runs, the 2 x 2 downsample and the
// image/buffer copies.
#include "Internal/ImageKernels/SharedKernels.h"

#include "Internal/Support/LogCapture.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cstring>

namespace orvane {
namespace {

using compute::float4;

// Every test starts from a manager that was reset and then initialised with this fixture's device.
// The kernels pointer is borrowed from the manager, and it is fetched after the Reset so that it
// refers to the current instance.
class SharedKernelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharedKernels::Reset();
        kernels = SharedKernels::Manager();
        kernels->Init(&device);
    }
    void TearDown() override { SharedKernels::Reset(); }
    compute::Device device = compute::Context{"."}.create_device("fallback");
    compute::Stream stream = device.create_stream();
    SharedKernels *kernels = nullptr;
};

// Each row is normalised and then restored in the same buffer element, so the second pass works on
// the output of the first. Dividing by a positive weight and multiplying back returns the input,
// while a weight of 0 loses the value for good, except for what cryptomatte keeps.
TEST_F(SharedKernelsTest, NormalizeAndItsInverse) {
    using N = AOV_NORMALIZATION;
    struct Row {
        const char *what;
        N mode;
        bool cryptomatte;
        float4 value;
        float weight;
        float4 normalized;
        float4 restored; // after Unnormalize of the normalized value
    };
    const float4 v{2.0f, 4.0f, 6.0f, 8.0f};
    // Pixel weight 4 turns 2 into 0.5, and weight -2 turns it into -4, which the inverse divides
    // back to 2. The own-weight rows divide x, y and z by w and keep w, and their buffer weights
    // of 99 and 5 would show up if they were used. Cryptomatte scales y and w only: with weight 2,
    // 4 and 8 become 2 and 4.
    const std::vector<Row> rows = {
        {"weight 4", N::PIXEL_WEIGHT, false, v, 4.0f, {0.5f, 1.0f, 1.5f, 2.0f}, v},
        {"weight 0 zeroes and stays 0", N::PIXEL_WEIGHT, false, v, 0.0f, float4{0.0f}, float4{0.0f}},
        {"negative weight multiplies and is undone", N::PIXEL_WEIGHT, false, v, -2.0f, v * -2.0f, v},
        {"own weight", N::OWN_WEIGHT, false, {2.0f, 4.0f, 6.0f, 2.0f}, 99.0f, {1.0f, 2.0f, 3.0f, 2.0f},
         {2.0f, 4.0f, 6.0f, 2.0f}},
        {"own weight 0 unchanged both ways", N::OWN_WEIGHT, false, {2.0f, 4.0f, 6.0f, 0.0f}, 1.0f,
         {2.0f, 4.0f, 6.0f, 0.0f}, {2.0f, 4.0f, 6.0f, 0.0f}},
        {"own weight negative unchanged both ways", N::OWN_WEIGHT, false, {2.0f, 4.0f, 6.0f, -1.0f}, 1.0f,
         {2.0f, 4.0f, 6.0f, -1.0f}, {2.0f, 4.0f, 6.0f, -1.0f}},
        {"NONE takes the own-weight path", N::NONE, false, {3.0f, 3.0f, 3.0f, 3.0f}, 5.0f, {1.0f, 1.0f, 1.0f, 3.0f},
         {3.0f, 3.0f, 3.0f, 3.0f}},
        {"cryptomatte scales coverages only", N::PIXEL_WEIGHT, true, v, 2.0f, {2.0f, 2.0f, 6.0f, 4.0f}, v},
        {"cryptomatte weight 0 keeps ids", N::PIXEL_WEIGHT, true, v, 0.0f, {2.0f, 0.0f, 6.0f, 0.0f},
         {2.0f, 0.0f, 6.0f, 0.0f}},
    };
    compute::Buffer<float4> image(rows.size());
    compute::Buffer<float> weight(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        image.write(i, rows[i].value);
        weight.write(i, rows[i].weight);
    }
    // One element per dispatch, so that each row can use its own mode; the
    // weight view is the whole buffer, indexed by the element's position.
    auto each = [&](bool forward) {
        for (size_t i = 0; i < rows.size(); ++i) {
            // Both views start at element i and hold one element, so each value meets the weight
            // of its own row.
            const auto one = image.view(i, 1);
            const auto w = weight.view(i, 1);
            if (rows[i].cryptomatte)
                stream << (forward ? kernels->NormalizeCryptomatte(one, w) : kernels->UnnormalizeCryptomatte(one, w));
            else stream << (forward ? kernels->Normalize(one, w, rows[i].mode) : kernels->Unnormalize(one, w, rows[i].mode));
        }
        // The host reads the buffer directly after this, so all the dispatches must have finished.
        stream.synchronize();
    };
    auto expect = [&](const float4 &got, const float4 &want, const std::string &what) {
        EXPECT_FLOAT_EQ(got.x, want.x) << what;
        EXPECT_FLOAT_EQ(got.y, want.y) << what;
        EXPECT_FLOAT_EQ(got.z, want.z) << what;
        EXPECT_FLOAT_EQ(got.w, want.w) << what;
    };
    each(true);
    // The normalised values must be read before the inverse pass, which overwrites them in place.
    for (size_t i = 0; i < rows.size(); ++i) expect(image.read(i), rows[i].normalized, std::string(rows[i].what) + " (normalised)");
    each(false);
    for (size_t i = 0; i < rows.size(); ++i) expect(image.read(i), rows[i].restored, std::string(rows[i].what) + " (restored)");
}

// The sizes cover a single word and the counts around multiples of 65536, where an error in
// splitting the work into runs would show. The index check uses 65534 * 65538 + 5 = 2^32 + 1,
// which 32-bit arithmetic would wrap to 1.
TEST_F(SharedKernelsTest, ZeroOutClearsWholeWordsOnly) {
    for (const size_t words : {size_t{1}, size_t{65535}, size_t{65536}, size_t{131071}}) {
        // The extra word lies just past the cleared view and keeps its pattern, so a write beyond
        // the end is noticed.
        compute::Buffer<uint32_t> buffer(words + 1);
        for (size_t i = 0; i <= words; ++i) buffer.write(i, 0xabcdu);
        stream << kernels->ZeroOut(buffer.view().subview(0, words)) << compute::synchronize();
        // Counting the leftovers gives one failure message per size and not one for each of up to
        // 131071 words.
        size_t nonzero = 0;
        for (size_t i = 0; i < words; ++i) nonzero += buffer.read(i) != 0u;
        EXPECT_EQ(nonzero, 0u) << words << " words";
        EXPECT_EQ(buffer.read(words), 0xabcdu) << "the word after the view";
    }
    // Ten bytes hold two whole words, so bytes 0 to 7 are cleared and the last two keep 0xff.
    compute::Buffer<uint8_t> asBytes(10);
    std::memset(asBytes.data(), 0xff, 10);
    stream << kernels->ZeroOut(asBytes) << compute::synchronize();
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(asBytes.read(i), 0u) << i;
    EXPECT_EQ(asBytes.read(8), 0xffu) << "trailing bytes stay";
    EXPECT_EQ(asBytes.read(9), 0xffu);

    // Past 2^32 words (16 GiB) the word index needs 64 bits.
    EXPECT_EQ(ZeroOutWordIndex(65534u, 65538u, 5u), uint64_t{65534} * 65538u + 5u);

    // Three bytes do not hold a single word, so the call is expected to log its complaint. The
    // capture starts just before it.
    test::LogCapture log;
    compute::Buffer<uint8_t> tiny(3);
    stream << kernels->ZeroOut(tiny);
    EXPECT_NE(log.Text().find("at least 4 bytes"), std::string::npos);
}

TEST_F(SharedKernelsTest, DownsampleAveragesTwoByTwoAndSkipsTheOddEdge) {
    compute::Image<float> source = device.create_image<float>(compute::PixelStorage::FLOAT4, compute::uint2{5u, 5u}, 1u);
    compute::Image<float> destination = device.create_image<float>(compute::PixelStorage::FLOAT4, compute::uint2{2u, 2u}, 1u);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            source.write(compute::uint2{x, y}, float4{static_cast<float>(x), static_cast<float>(y),
                                                      x == 4 || y == 4 ? 1000.0f : 1.0f, 1.0f});
    stream << kernels->Downsample(source, destination) << compute::synchronize();
    const float4 t = destination.read(compute::uint2{1u, 0u});
    EXPECT_FLOAT_EQ(t.x, 2.5f);
    EXPECT_FLOAT_EQ(t.y, 0.5f);
    EXPECT_FLOAT_EQ(destination.read(compute::uint2{1u, 1u}).z, 1.0f) << "row and column 4 are never read";
}

TEST_F(SharedKernelsTest, FillImageAndCopyBackRoundTrip) {
    const compute::uint2 size{3u, 2u};
    compute::Image<float> image = device.create_image<float>(compute::PixelStorage::FLOAT4, size, 1u);
    compute::Buffer<float4> in(6), out(6);
    for (size_t i = 0; i < 6; ++i) in.write(i, float4{static_cast<float>(i), 0.5f, -1.0f, 2.0f});
    stream << kernels->FillImage(image, in.view()) << kernels->CopyImageToBuffer(image, out.view())
           << compute::synchronize();
    // The comparison is bitwise, so the trip through the image must not round or reorder anything.
    EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size_bytes()), 0);
    // Pixel (2, 1) of a 3-wide image is element 1 * 3 + 2 = 5, and x holds the element's index.
    EXPECT_FLOAT_EQ(image.read(compute::uint2{2u, 1u}).x, 5.0f) << "row-major layout";
    // The same pixel was just seen to hold 5, so reading 0 from it afterwards shows that the clear
    // took effect.
    stream << kernels->ClearImage(image) << compute::synchronize();
    EXPECT_FLOAT_EQ(image.read(compute::uint2{2u, 1u}).x, 0.0f);
}

// This is a plain TEST without the fixture, so nothing calls Init after the Reset. Manager still
// returns an instance, but it reports itself as not compiled, and Normalize returns a value that
// tests false and logs the reason.
TEST(SharedKernelsLifecycle, OperationsBeforeInitLogAndDoNothing) {
    SharedKernels::Reset();
    test::LogCapture log;
    compute::Buffer<float4> image(2);
    compute::Buffer<float> weight(2);
    EXPECT_FALSE(SharedKernels::Manager()->Compiled());
    EXPECT_FALSE(static_cast<bool>(SharedKernels::Manager()->Normalize(image.view(), weight.view(), AOV_NORMALIZATION::PIXEL_WEIGHT)));
    EXPECT_NE(log.Text().find("before the shared kernels were compiled"), std::string::npos);
}

} // namespace
} // namespace orvane
