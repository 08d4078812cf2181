#include "Integrator/Internal/Sampler/PCG32Sampler.h"

#include <gtest/gtest.h>

using namespace orvane;
using compute::uint2;

TEST(PCG32Sampler, WorkedValues) {
    PCG32Generator g{PCG32Generator::Seed(uint2{0, 0}, 0), {}};
    EXPECT_EQ(g.state.x, 0x3FDDB6019B3D4899ull);
    EXPECT_EQ(g.state.y, 0xDA3E39CB94B95BDBull);
    PCG32Generator h = g;
    EXPECT_EQ(h.generate(), 0xBDF76E7Du);
    EXPECT_EQ(h.generate(), 0x0213BF7Au);
    // get2D holds the second draw in x.
    const auto u = g.get2D();
    EXPECT_EQ(u.x, 0.008113829419016838f);
    EXPECT_EQ(u.y, 0.7420567274093628f);
}

TEST(PCG32Sampler, EverySampleIndexHasItsOwnStream) {
    // Odd increments, all different: no two sample indices of a pixel repeat
    // each other's sequence (an index added once to the odd constant and then
    // forced odd would pair 2k - 1 with 2k).
    uint64_t previous = 0;
    for (uint32_t index = 0; index < 1000; ++index) {
        const auto s = PCG32Generator::Seed(uint2{5, 6}, index);
        EXPECT_EQ(s.y & 1u, 1u) << index;
        EXPECT_NE(s.y, previous) << index;
        previous = s.y;
    }
    PCG32Generator a{PCG32Generator::Seed(uint2{5, 6}, 1), {}}, b{PCG32Generator::Seed(uint2{5, 6}, 2), {}};
    EXPECT_NE(a.generate(), b.generate());
    EXPECT_NE(PCG32Generator::Seed(uint2{5, 7}, 2).x, PCG32Generator::Seed(uint2{5, 6}, 2).x);
}

TEST(PCG32Sampler, InitIgnoresTheSampleCount) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    PCG32Sampler sampler{0, &device};
    SamplerState a = sampler.init(uint2{3, 4}, 7, 1), b = sampler.init(uint2{3, 4}, 7, 4096);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.get1D(), b.get1D());
}
