// The Markov-chain sampler reads the chain of its pixel.x in dimension
// order, whatever the rest of init's arguments, through the same
// SamplerState that every sampling routine draws from.

#include "Integrator/Internal/Sampler/MLTSampler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;
using compute::uint2;

namespace {

// A buffer of 8 chains whose float i holds i.
compute::Buffer<float> NumberedChains(compute::Device &device) {
    compute::Buffer<float> b = device.create_buffer<float>(8 * MLTGenerator::kChainFloats);
    for (size_t i = 0; i < b.size(); ++i) b.data()[i] = static_cast<float>(i);
    return b;
}

} // namespace

TEST(MLTSampler, ReadsItsChainInDimensionOrder) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    const compute::Buffer<float> chains = NumberedChains(device);
    const MLTSampler sampler{chains};
    EXPECT_EQ(sampler.Type(), SAMPLER_TYPE_MLT);
    EXPECT_EQ(sampler.SlotCount(), 0u);
    // Draws of 1 or 2 dimensions and the floats they must read.
    struct Case {
        uint2 pixel;
        uint32_t index, seed;
        std::vector<int> draws;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{5, 0}, 0, 0, {1, 2, 1}, {640, 641, 642, 643}},
        {{5, 7}, 9, 3, {1, 2, 1}, {640, 641, 642, 643}}, // pixel.y, index and seed are not read
        {{0, 0}, 0, 0, {2, 2, 2}, {0, 1, 2, 3, 4, 5}},   // successive pairs, not the same one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.pixel.x << "," << c.pixel.y);
        SamplerState s = sampler.init(c.pixel, c.index, c.seed);
        std::vector<float> got;
        for (int d : c.draws) {
            if (d == 1) {
                got.push_back(s.get1D());
            } else {
                const compute::float2 u = s.get2D();
                got.push_back(u.x);
                got.push_back(u.y);
            }
            s.store(0); // stores nothing, moves nothing
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(MLTSampler, ASecondInitRestartsAndLongPathsStayInTheirChain) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    const compute::Buffer<float> chains = NumberedChains(device);
    const MLTSampler sampler{chains};
    SamplerState s = sampler.init(uint2{3, 0}, 0, 0);
    for (int i = 0; i < 10; ++i) s.get1D();
    s = sampler.init(uint2{3, 0}, 0, 0);
    EXPECT_EQ(s.get1D(), 384.0f);
    // Past its 128 floats a chain reads itself again, never chain 4.
    for (uint32_t d = 1; d < MLTGenerator::kChainFloats; ++d) s.get1D();
    EXPECT_EQ(s.get1D(), 384.0f);
    SamplerState r = sampler.restore(3);
    EXPECT_EQ(r.get1D(), 384.0f);
}
