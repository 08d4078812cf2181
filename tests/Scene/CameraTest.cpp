/*
 * Pins the byte layout of KernelCamera, the base block of Camera, and the values a new Camera
 * stores in it. The layout test fixes size, alignment and field offsets. The defaults test reads
 * the block back at plain numeric offsets, so moving a field means updating both tables. The last
 * test fills the block with a byte pattern and expects FillKernelCamera to reproduce it exactly.
 */
#include "Scene/Camera.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace orvane {
namespace {

TEST(Camera, KernelRecordLayout) {
    EXPECT_EQ(sizeof(KernelCamera), 208u);
    EXPECT_EQ(alignof(KernelCamera), 16u);
    const struct {
        const char *field;
        size_t offset, expected;
    } fields[] = {
        {"focalLength", offsetof(KernelCamera, focalLength), 0},
        {"radius", offsetof(KernelCamera, radius), 4},
        {"apertureSize", offsetof(KernelCamera, apertureSize), 8},
        {"clippingPlanes", offsetof(KernelCamera, clippingPlanes), 16},
        {"filmOffset", offsetof(KernelCamera, filmOffset), 24},
        {"position", offsetof(KernelCamera, position), 32},
        {"forward", offsetof(KernelCamera, forward), 64},
        {"right", offsetof(KernelCamera, right), 96},
        {"up", offsetof(KernelCamera, up), 128},
        {"frame", offsetof(KernelCamera, frame), 160},
        {"fstop", offsetof(KernelCamera, fstop), 176},
        {"focusDistance", offsetof(KernelCamera, focusDistance), 180},
        {"depthOfField", offsetof(KernelCamera, depthOfField), 184},
        {"panorama", offsetof(KernelCamera, panorama), 188},
        {"cropAperture", offsetof(KernelCamera, cropAperture), 192},
        {"apertureDistance", offsetof(KernelCamera, apertureDistance), 196},
        {"apertureCurve", offsetof(KernelCamera, apertureCurve), 200},
        {"apertureBlades", offsetof(KernelCamera, apertureBlades), 204},
    };
    for (const auto &f : fields) EXPECT_EQ(f.offset, f.expected) << f.field;
    const Camera camera;
    // The name starts right where the 208-byte base ends, so no other member or padding may come
    // between them.
    EXPECT_EQ(reinterpret_cast<const char *>(&camera.name) - reinterpret_cast<const char *>(&camera), 208);
}

// The defaults, read back as raw floats and ints at their offsets.
TEST(Camera, DefaultsOfANewCamera) {
    const Camera camera;
    // The static_cast finds the base block inside the Camera first; the lambdas then use memcpy,
    // which reads a float or integer from raw bytes without breaking the aliasing rules.
    const auto *bytes = reinterpret_cast<const unsigned char *>(static_cast<const KernelCamera *>(&camera));
    const auto f = [&](size_t offset) {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    const auto u = [&](size_t offset) {
        uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    // An offset is a field's offset plus four bytes per component. For example, 72 is forward (64)
    // + 8, the z of its first vector, and 88 is the z of its second, 16 bytes further on.
    const struct {
        size_t offset;
        float value;
    } floats[] = {{0, 0.05f},  {4, 1.0f},   {8, 1.0f},   {12, 1.0f},  {16, 0.01f}, {20, 1e7f},  {24, 0.0f},
                  {28, 0.0f},  {32, 0.0f},  {56, 0.0f},  {72, 1.0f},  {88, 1.0f},  {96, 1.0f},  {112, 1.0f},
                  {132, 1.0f}, {148, 1.0f}, {168, 1.0f}, {172, 1.0f}, {176, 1.0f}, {180, 5.0f}, {196, 0.0f},
                  {200, 0.5f}};
    for (const auto &e : floats) EXPECT_EQ(f(e.offset), e.value) << "offset " << e.offset;
    for (size_t offset : {184u, 188u, 192u, 204u}) EXPECT_EQ(u(offset), 0u) << "offset " << offset;
    // Padding floats of the vectors are zero, so default records hash alike.
    for (size_t offset : {44u, 60u, 76u, 92u, 108u, 124u, 140u, 156u}) EXPECT_EQ(u(offset), 0u) << offset;
    EXPECT_TRUE(camera.name.empty());
}

TEST(Camera, FillKernelCameraCopiesEveryByte) {
    Camera camera;
    auto *block = reinterpret_cast<unsigned char *>(static_cast<KernelCamera *>(&camera));
    // Since 7 is odd, the 208 values differ from one another modulo 256: byte 36 is 255 and byte
    // 37 wraps to 6. A swapped, shifted or skipped byte therefore shows up, padding included.
    for (size_t i = 0; i < sizeof(KernelCamera); ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
    camera.name = "persp";
    KernelCamera out;
    camera.FillKernelCamera(&out);
    EXPECT_EQ(std::memcmp(&out, block, sizeof(KernelCamera)), 0);
}

} // namespace
} // namespace orvane
