#include "Integrator/Internal/Sampler/Sampler.h"

#include "Internal/Utility/Pmj02Table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace orvane;
using namespace orvane::compute;

namespace {

bool have_tables() { return !Pmj02bnPoints().empty(); }

} // namespace

TEST(Sampler, FactoryChoosesByNumber) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    struct Case { int type; SAMPLER_TYPE expected; };
    const Case cases[] = {{0, SAMPLER_TYPE_LCG}, {1, SAMPLER_TYPE_PCG32}, {2, SAMPLER_TYPE_PMJ02},
                          {3, SAMPLER_TYPE_LCG}, {-1, SAMPLER_TYPE_LCG}};
    for (const Case &c : cases) {
        if (c.expected == SAMPLER_TYPE_PMJ02 && !have_tables()) continue;
        // The stream is used only by PMJ02.
        auto s = Sampler::GetSampler(static_cast<SAMPLER_TYPE>(c.type), 0, &device,
                                     c.expected == SAMPLER_TYPE_PMJ02 ? &stream : nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Type(), c.expected) << c.type;
        EXPECT_EQ(s->SlotCount(), 0u);
        // Without slots a generator still draws.
        SamplerState st = s->init(uint2{1, 2}, 3, 4);
        EXPECT_EQ(st.type(), c.expected);
        const float v = st.get1D();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_EQ(Sampler::GetSampler(SAMPLER_TYPE_LCG, 16, &device, nullptr)->SlotCount(), 16u);
}

TEST(Sampler, MissingDeviceOrStreamIsAClearError) {
    EXPECT_THROW(Sampler::GetSampler(SAMPLER_TYPE_LCG, 4, nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(Sampler::GetSampler(SAMPLER_TYPE_PCG32, 4, nullptr, nullptr), std::invalid_argument);
    // Without slots nothing is allocated, so no device is needed.
    EXPECT_NE(Sampler::GetSampler(SAMPLER_TYPE_LCG, 0, nullptr, nullptr), nullptr);
    if (have_tables()) {
        Device device = Context{"."}.create_device("cpu");
        EXPECT_THROW(Sampler::GetSampler(SAMPLER_TYPE_PMJ02, 0, &device, nullptr), std::invalid_argument);
    }
}

// One kernel that draws 12 dimensions must equal two kernels that draw 5 and
// 7, handing each thread's generator over through its slot.
TEST(Sampler, StoreAndRestoreContinueTheSequence) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    const uint2 size{37, 21};
    const uint32_t count = size.x * size.y;
    for (int type : {0, 1, 2}) {
        if (type == 2 && !have_tables()) continue;
        auto sampler = Sampler::GetSampler(static_cast<SAMPLER_TYPE>(type), count, &device, &stream);
        Buffer<float> whole = device.create_buffer<float>(size_t{count} * 12);
        Buffer<float> split = device.create_buffer<float>(size_t{count} * 12);
        const Sampler *s = sampler.get();
        // Draw order: get1D, get2D, get1D, get2D, ... (dimensions 1 + 2 each).
        auto draw = [](SamplerState &st, BufferView<float> out, size_t base, int from, int to) {
            for (int d = from; d < to;) {
                if (d % 3 == 0) {
                    out.write(base + d, st.get1D());
                    d += 1;
                } else {
                    const float2 u = st.get2D();
                    out.write(base + d, u.x);
                    out.write(base + d + 1, u.y);
                    d += 2;
                }
            }
        };
        auto one = device.compile<2>([s, draw](BufferView<float> out, uint32_t spp) {
            const uint2 p = dispatch_id().xy();
            SamplerState st = s->init(p, 5, spp);
            draw(st, out, (size_t{p.y} * dispatch_size().x + p.x) * 12, 0, 12);
        });
        auto first = device.compile<2>([s, draw](BufferView<float> out, uint32_t spp) {
            const uint2 p = dispatch_id().xy();
            const uint32_t slot = p.y * dispatch_size().x + p.x;
            SamplerState st = s->init(p, 5, spp);
            draw(st, out, size_t{slot} * 12, 0, 3);
            st.store(slot);
        });
        auto second = device.compile<2>([s, draw](BufferView<float> out) {
            const uint2 p = dispatch_id().xy();
            const uint32_t slot = p.y * dispatch_size().x + p.x;
            SamplerState st = s->restore(slot);
            draw(st, out, size_t{slot} * 12, 3, 12);
        });
        stream << one(whole.view(), 64u).dispatch(size) << first(split.view(), 64u).dispatch(size)
               << second(split.view()).dispatch(size) << synchronize();
        std::vector<float> a(size_t{count} * 12), b(size_t{count} * 12);
        stream << whole.copy_to(a.data()) << split.copy_to(b.data()) << synchronize();
        EXPECT_EQ(a, b) << "type " << type;
        // Neighbouring pixels draw different values.
        EXPECT_NE(a[0], a[12]) << "type " << type;
    }
}

// A skipped draw moves the sequence on as the draw would: the numbers after
// it are the ones the drawn sequence gives, for power-of-two counts and
// others, on both sides of PMJ02's fifth pair (where its permutation starts).
TEST(Sampler, SkippedDrawsLeaveTheSequenceWhereDrawsDo) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    for (int type : {0, 1, 2}) {
        if (type == 2 && !have_tables()) continue;
        auto sampler = Sampler::GetSampler(static_cast<SAMPLER_TYPE>(type), 0, &device, &stream);
        for (uint32_t spp : {1u, 6u, 64u})
            for (uint32_t index : {0u, 5u})
                for (uint32_t x : {0u, 3u, 200u}) {
                    SamplerState drawn = sampler->init(uint2(x, 7u), index, spp);
                    SamplerState skipped = drawn;
                    for (int d = 0; d < 9; ++d) {
                        const float v = drawn.get1D();
                        (void)drawn.get2D();
                        EXPECT_TRUE(skipped.get1DBelowOne());
                        EXPECT_LT(v, 1.0f);
                        skipped.skip(2u);
                        const float2 a = drawn.get2D(), b = skipped.get2D();
                        EXPECT_EQ(a.x, b.x) << "type " << type << " spp " << spp << " draw " << d;
                        EXPECT_EQ(a.y, b.y) << "type " << type << " spp " << spp << " draw " << d;
                    }
                }
    }
}

TEST(Sampler, DrawsAreUniform) {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    for (int type : {0, 1, 2}) {
        if (type == 2 && !have_tables()) continue;
        auto sampler = Sampler::GetSampler(static_cast<SAMPLER_TYPE>(type), 0, &device, &stream);
        // 64 x 64 bins of get2D values and 64 bins of get1D values, drawn
        // along the sequences of 32 x 32 pixels with 4 samples each.
        std::vector<double> bins2(64 * 64, 0.0), bins1(64, 0.0);
        const int pixels = 32, spp = 4;
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x)
                for (int i = 0; i < spp; ++i) {
                    SamplerState st = sampler->init(uint2(x, y), i, spp);
                    for (int d = 0; d < 16; ++d) {
                        const float v = st.get1D();
                        const float2 u = st.get2D();
                        bins1[std::min(63, static_cast<int>(v * 64))] += 1;
                        bins2[std::min(63, static_cast<int>(u.x * 64)) * 64 + std::min(63, static_cast<int>(u.y * 64))] += 1;
                    }
                }
        auto chi2 = [](const std::vector<double> &bins) {
            double total = 0, c = 0;
            for (double b : bins) total += b;
            const double e = total / bins.size();
            for (double b : bins) c += (b - e) * (b - e) / e;
            return c;
        };
        // Limits near the 1e-5 tail for 63 and 4095 degrees of freedom.
        EXPECT_LT(chi2(bins1), 125.0) << "type " << type;
        EXPECT_LT(chi2(bins2), 4500.0) << "type " << type;
    }
}
