// The cryptomatte writer: first-come slots over three layers, coverage
// summed per id, the preview accumulating the id color.

#include "Integrator/Internal/Kernels/Film/CryptomatteWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using compute::float3;
using compute::float4;

struct Pixel {
    // Two pixels per AOV: preview at 0, layers at 2, 4, 6; the test writes pixel 1.
    compute::Buffer<float4> buffer{8};
    CryptomatteOffsets offsets{0, {2, 4, 6}};
    Pixel() {
        for (size_t i = 0; i < buffer.size(); ++i) buffer.write(i, float4{0.0f});
    }
    void Add(uint32_t id, float weight) { WriteCryptomatte(id, 1u, buffer.view(), offsets, weight); }
    float4 Layer(int rank) const { return buffer.read(offsets.layers[rank] + 1u); }
    float4 Preview() const { return buffer.read(1u); }
};

void ExpectLayer(const float4 &got, const float4 &want, int rank) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], want[c]) << "layer " << rank << " channel " << c;
}

TEST(CryptomatteWriter, SlotsFillInOrderOfArrivalAndKeepTheirIds) {
    const uint32_t a = 0x1234567u, b = 0x89abcdefu, c = 0x0badf00du;
    const float ha = hash_to_float(a), hb = hash_to_float(b), hc = hash_to_float(c);
    Pixel p;
    p.Add(a, 1.0f);
    ExpectLayer(p.Layer(0), float4{ha, 1.0f, 0.0f, 0.0f}, 0);
    const float3 rgb = hash_to_rgb(a);
    EXPECT_EQ(p.Preview().x, rgb.x);
    EXPECT_EQ(p.Preview().y, rgb.y);
    EXPECT_EQ(p.Preview().w, 1.0f);
    p.Add(b, 1.0f);
    ExpectLayer(p.Layer(0), float4{ha, 1.0f, hb, 1.0f}, 0);
    p.Add(c, 1.0f);
    ExpectLayer(p.Layer(1), float4{hc, 1.0f, 0.0f, 0.0f}, 1);
    p.Add(a, 0.5f);
    ExpectLayer(p.Layer(0), float4{ha, 1.5f, hb, 1.0f}, 0);
    ExpectLayer(p.Layer(1), float4{hc, 1.0f, 0.0f, 0.0f}, 1);
    // Three more ids fill the last three slots; a seventh reaches the preview only.
    for (uint32_t id : {11u, 12u, 13u}) p.Add(id * 0x01010101u, 1.0f);
    const float4 l1 = p.Layer(1), l2 = p.Layer(2);
    EXPECT_EQ(l1.z, hash_to_float(11u * 0x01010101u));
    EXPECT_EQ(l2.x, hash_to_float(12u * 0x01010101u));
    EXPECT_EQ(l2.z, hash_to_float(13u * 0x01010101u));
    const float before = p.Preview().w;
    p.Add(0x77777777u, 2.0f);
    ExpectLayer(p.Layer(2), l2, 2);
    ExpectLayer(p.Layer(1), l1, 1);
    EXPECT_EQ(p.Preview().w, before + 2.0f);
    // The other pixel is untouched.
    for (size_t i : {0u, 2u, 4u, 6u}) EXPECT_EQ(p.buffer.read(i).w, 0.0f) << i;
}

} // namespace
} // namespace orvane
