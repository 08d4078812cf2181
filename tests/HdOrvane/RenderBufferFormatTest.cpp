// The render buffer stores what the render thread downloads (four floats a
// pixel) in the format Hydra allocated it with, for every format Hydra can
// ask for: each component format at one to four components, depth with
// stencil, and the id AOVs' 32-bit ids carried as float bits.

#include "HdKsRenderBuffer.h"
#include "HdKsRenderState.h"

#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec3i.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using orvane::compute::float4;

// Two pixels whose components cover rounding, clamping at both ends and
// values no 8-bit format holds.
const float4 kPixels[2] = {{0.25f, -0.5f, 1.5f, 300.7f}, {0.0f, 0.75f, -2.0f, 7000.0f}};

// The stored value of each component of both pixels, as a double, and how
// to read one component of a format from memory.
struct ComponentCase {
    HdFormat component;
    double expected[2][4];
    double (*read)(const uint8_t *);
    const char *name;
};

template <class T>
double Read(const uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return double(v);
}

double ReadHalf(const uint8_t *p) {
    GfHalf h;
    std::memcpy(&h, p, 2);
    return double(float(h));
}

const ComponentCase kCases[] = {
    // Rounded to the nearest of 255 steps over [0, 1], clamped.
    {HdFormatUNorm8, {{64, 0, 255, 255}, {0, 191, 0, 255}}, Read<uint8_t>, "UNorm8"},
    // 127 steps over [-1, 1].
    {HdFormatSNorm8, {{32, -64, 127, 127}, {0, 95, -127, 127}}, Read<int8_t>, "SNorm8"},
    // The nearest half (spacing 0.25 between 256 and 512).
    {HdFormatFloat16, {{0.25, -0.5, 1.5, 300.75}, {0, 0.75, -2, 7000}}, ReadHalf, "Float16"},
    {HdFormatFloat32, {{0.25, -0.5, 1.5, double(300.7f)}, {0, 0.75, -2, 7000}}, Read<float>, "Float32"},
    // Rounded to nearest (ties to even), clamped to the type's range.
    {HdFormatInt16, {{0, 0, 2, 301}, {0, 1, -2, 7000}}, Read<int16_t>, "Int16"},
    {HdFormatUInt16, {{0, 0, 2, 301}, {0, 1, 0, 7000}}, Read<uint16_t>, "UInt16"},
    {HdFormatInt32, {{0, 0, 2, 301}, {0, 1, -2, 7000}}, Read<int32_t>, "Int32"},
};

// Bytes of one component (Hydra's helpers know no 16-bit integer formats).
size_t ComponentBytes(HdFormat component) {
    return component == HdFormatUNorm8 || component == HdFormatSNorm8                                 ? 1
           : component == HdFormatFloat16 || component == HdFormatInt16 || component == HdFormatUInt16 ? 2
                                                                                                       : 4;
}

class Buffer {
public:
    explicit Buffer(HdFormat format, const std::string &aov = "beauty") : buffer(SdfPath("/buffer"), state) {
        EXPECT_TRUE(buffer.Allocate(GfVec3i(2, 1, 1), format, false));
        std::lock_guard<std::mutex> lock(state.bufferMutex);
        buffer.coreAovName = aov;
        EXPECT_TRUE(buffer.WritePixels(kPixels, 2, 1));
    }
    const uint8_t *Bytes() { return static_cast<const uint8_t *>(buffer.Map()); }
    ~Buffer() { buffer.Unmap(); }

    HdKsRenderState state;
    HdKsRenderBuffer buffer;
};

TEST(HydraRenderBufferFormat, EveryComponentFormatAtEveryComponentCount) {
    for (const ComponentCase &c : kCases)
        for (int count = 1; count <= 4; ++count) {
            // Hydra's formats list each component format at 1, 2, 3 and 4
            // components in a row.
            const HdFormat format = HdFormat(int(c.component) + count - 1);
            Buffer b(format);
            EXPECT_EQ(b.buffer.GetFormat(), format);
            const uint8_t *bytes = b.Bytes();
            ASSERT_NE(bytes, nullptr);
            const size_t size = ComponentBytes(c.component), pixelSize = size * count;
            ASSERT_EQ(b.buffer.StoreBytes(), 2 * pixelSize);
            for (int pixel = 0; pixel < 2; ++pixel)
                for (int k = 0; k < count; ++k)
                    EXPECT_EQ(c.read(bytes + pixel * pixelSize + k * size), c.expected[pixel][k])
                        << c.name << " x" << count << " pixel " << pixel << " component " << k;
        }
}

TEST(HydraRenderBufferFormat, DepthStencilAndIdsAndMismatchedSizes) {
    {
        // The first component as the depth, the stencil cleared.
        Buffer b(HdFormatFloat32UInt8);
        const size_t pixelSize = 8;
        for (int pixel = 0; pixel < 2; ++pixel) {
            EXPECT_EQ(Read<float>(b.Bytes() + pixel * pixelSize), kPixels[pixel].x);
            EXPECT_EQ(b.Bytes()[pixel * pixelSize + 4], 0);
        }
    }
    {
        // An id AOV's floats are the bits of its ids, kept as they are.
        Buffer b(HdFormatInt32, "crypto_prim");
        for (int pixel = 0; pixel < 2; ++pixel)
            EXPECT_EQ(Read<int32_t>(b.Bytes() + 4 * pixel), std::bit_cast<int32_t>(kPixels[pixel].x));
    }
    {
        // Pixels of another film size are refused and the store is left as
        // it was.
        Buffer b(HdFormatFloat32Vec4);
        std::lock_guard<std::mutex> lock(b.state.bufferMutex);
        const float4 other[4] = {};
        EXPECT_FALSE(b.buffer.WritePixels(other, 4, 1));
        EXPECT_EQ(Read<float>(b.Bytes() + 16 + 4), 0.75);
    }
}

} // namespace
