/*
 * Runs kernels on the CPU device and checks their results from the host: how a dispatch is cut
 * into blocks, atomic operations under contention, shared memory within a block, typed byte
 * access, bounds checks and the choice of device by name. The kernel tests follow one path: create
 * buffers, upload, compile a lambda, dispatch it on a stream, synchronize, then read back. Kernel
 * parameters are buffer views, and thread indices come from free functions such as dispatch_id, so
 * those calls belong inside a kernel.
 */
#include <orvane/compute/Compute.h>

#include <gtest/gtest.h>

#include <numeric>

using namespace orvane::compute;

namespace {
Device cpu() { return Context{"."}.create_device("cpu"); }
} // namespace

TEST(Kernel, EveryIndexRunsExactlyOnceForOddSizes) {
    Device device = cpu();
    Stream stream = device.create_stream();
    struct Case { uint3 size; uint3 block; };
    // Apart from the single-thread case, the sizes leave partial blocks at the end: 1000 threads
    // in blocks of 256 are three full blocks and one of 232, and 37 x 23 in blocks of 16 x 16
    // needs 3 x 2 blocks.
    const Case cases[] = {
        {{1, 1, 1}, {256, 1, 1}}, {{1000, 1, 1}, {256, 1, 1}}, {{37, 23, 1}, {16, 16, 1}},
        {{17, 9, 5}, {8, 8, 8}}, {{3, 300, 1}, {16, 16, 1}},
    };
    for (const auto &c : cases) {
        const size_t n = size_t{c.size.x} * c.size.y * c.size.z;
        // Nothing fills hits or bad before the dispatch, so the exact counts below rely on new
        // buffers starting at zero.
        Buffer<uint> hits = device.create_buffer<uint>(n);
        Buffer<uint> bad = device.create_buffer<uint>(1);
        auto body = [](BufferView<uint> h, BufferView<uint> b) {
            // The kernel can't fail a test assertion directly, so it adds to a counter when an
            // index is out of range or when block index times block size plus thread index does
            // not give the dispatch index.
            const uint3 id = dispatch_id(), size = dispatch_size(), bs = block_size();
            if (!all(id < size) || !all(thread_id() < bs) || !all(block_id() * bs + thread_id() == id))
                b.atomic(0).fetch_add(1u);
            // Flattens the index with x fastest. Widening z to size_t first keeps the product from
            // being computed in 32 bits.
            h.atomic((size_t{id.z} * size.y + id.y) * size.x + id.x).fetch_add(1u);
        };
        // The dimension is a template argument, so a run-time size needs one branch per dimension.
        // The block size goes in as the third argument.
        if (c.size.z > 1) {
            auto shader = device.compile<3>(body, {}, c.block);
            stream << shader(hits.view(), bad.view()).dispatch(c.size);
        } else if (c.size.y > 1) {
            auto shader = device.compile<2>(body, {}, c.block);
            stream << shader(hits.view(), bad.view()).dispatch(c.size);
        } else {
            auto shader = device.compile<1>(body, {}, c.block);
            stream << shader(hits.view(), bad.view()).dispatch(c.size);
        }
        stream.synchronize();
        std::vector<uint> host(n);
        stream << hits.copy_to(host.data()) << synchronize();
        EXPECT_EQ(bad.read(0), 0u) << c.size.x << "x" << c.size.y << "x" << c.size.z;
        // Counts the ones: an index that was skipped leaves 0 and one that ran twice leaves 2, and
        // either makes the count fall short of n.
        EXPECT_EQ(std::count(host.begin(), host.end(), 1u), static_cast<long>(n))
            << c.size.x << "x" << c.size.y << "x" << c.size.z;
    }
}

TEST(Kernel, AtomicsAreExactUnderContention) {
    Device device = cpu();
    Stream stream = device.create_stream();
    Buffer<int> ints = device.create_buffer<int>(3);
    Buffer<uint> uints = device.create_buffer<uint>(2);
    Buffer<float> floats = device.create_buffer<float>(3);
    // The starting values lie beyond anything the kernel offers, so the minimum and maximum have
    // to come from the threads.
    const int init[3] = {0, 1 << 30, -(1 << 30)};
    const float finit[3] = {0.0f, 1e30f, -1e30f};
    stream << ints.copy_from(init) << floats.copy_from(finit);
    constexpr uint n = 1u << 20;
    auto shader = device.compile<1>([](BufferView<int> i, BufferView<uint> u, BufferView<float> f) {
        const uint id = dispatch_x();
        i.atomic(0).fetch_add(1);
        i.atomic(1).fetch_min(static_cast<int>(id) - 5);
        i.atomic(2).fetch_max(static_cast<int>(id));
        u.atomic(0).fetch_add(id & 7u);
        // a spin-free counter through compare-exchange
        for (uint old = u.atomic(1).load();;) {
            // compare_exchange returns the value it found. If that equals old, the increment went
            // in; otherwise another thread was first, and the loop retries with the value just
            // seen. Each thread succeeds exactly once, so the counter ends at n.
            const uint seen = u.atomic(1).compare_exchange(old, old + 1u);
            if (seen == old) break;
            old = seen;
        }
        f.atomic(0).fetch_add(0.5f); // exact in float up to 2^24 halves
        f.atomic(1).fetch_min(static_cast<float>(id));
        f.atomic(2).fetch_max(-static_cast<float>(id));
    });
    stream << shader(ints.view(), uints.view(), floats.view()).dispatch(n) << synchronize();
    EXPECT_EQ(ints.read(0), static_cast<int>(n));
    EXPECT_EQ(ints.read(1), -5);
    EXPECT_EQ(ints.read(2), static_cast<int>(n - 1));
    // id & 7 runs through 0 to 7, which sums to 28, once for every eight threads. This is exact
    // because n is a multiple of 8.
    EXPECT_EQ(uints.read(0), (n / 8u) * 28u);
    EXPECT_EQ(uints.read(1), n);
    EXPECT_EQ(floats.read(0), static_cast<float>(n) * 0.5f);
    EXPECT_EQ(floats.read(1), 0.0f);
    // Thread 0 offers -0.0f, the largest of the negated indices, and it compares equal to 0.0f.
    EXPECT_EQ(floats.read(2), 0.0f);
}

TEST(Kernel, BlockKernelsShareStoragePhaseByPhase) {
    // Each block reverses its slice through shared memory: the second phase
    // reads what other threads wrote in the first.
    Device device = cpu();
    Stream stream = device.create_stream();
    constexpr uint n = 1000;
    // Static because std::min takes its arguments by reference: the kernel lambda captures nothing
    // and could not use an automatic variable that way.
    static constexpr uint bs = 64;
    Buffer<uint> in = device.create_buffer<uint>(n), out = device.create_buffer<uint>(n);
    std::vector<uint> host(n);
    std::iota(host.begin(), host.end(), 0u);
    stream << in.copy_from(host.data());
    auto shader = device.compile_block<1>(
        [](BlockContext &blk, BufferView<uint> src, BufferView<uint> dst) {
            uint *tile = blk.shared<uint>(bs);
            const uint base = blk.block_id().x * bs;
            // The last block is short: 1000 - 15 * 64 = 40 threads. The mirrored index counts from
            // this number, and for_each_thread must stay below it, as count - 1 - t.x would wrap
            // around for t.x = 40.
            const uint count = std::min(bs, blk.dispatch_size().x - base);
            blk.for_each_thread([&](uint3 t) { tile[t.x] = src.read(dispatch_x()); });
            // This has to be a second for_each_thread: in a single pass a thread would read tile
            // entries that later threads have yet to write.
            blk.for_each_thread([&](uint3 t) { dst.write(dispatch_x(), tile[count - 1u - t.x]); });
        },
        uint3{bs, 1, 1});
    stream << shader(in.view(), out.view()).dispatch(n) << synchronize();
    stream << out.copy_to(host.data());
    for (uint i = 0; i < n; ++i) {
        const uint base = i / bs * bs, count = std::min(bs, n - base);
        // Index 5 expects 63 - 5 = 58, and index 960, the first of the short block, expects 960 +
        // 39 = 999.
        ASSERT_EQ(host[i], base + count - 1u - (i - base)) << i;
    }
}

TEST(Kernel, ByteBufferTypedAccessAtOffsets) {
    Device device = cpu();
    ByteBuffer bytes = device.create_byte_buffer(64);
    // The written ranges, bytes 4 to 7, 16 to 31 and 36 to 43, don't overlap, and all writes come
    // before the reads. Offset 36 is not a multiple of the 8 bytes of a uint2, so offsets need
    // only the alignment of a component here.
    bytes.write(4, 3.5f);
    bytes.write(16, float4{1, 2, 3, 4});
    bytes.write(36, uint2{7, 9});
    EXPECT_EQ(bytes.read<float>(4), 3.5f);
    EXPECT_TRUE(all(bytes.read<float4>(16) == float4{1, 2, 3, 4}));
    EXPECT_TRUE(all(bytes.read<uint2>(36) == uint2{7, 9}));
}

#ifdef ORVANE_COMPUTE_CHECKS
TEST(KernelDeathTest, OutOfBoundsAccessEndsTheProcess) {
    Buffer<float> b{4};
    EXPECT_DEATH(b.read(4), "out of bounds");
    ByteBuffer bb{8};
    // Offset 4 is inside the buffer, but a double there would cover bytes 4 to 11 of 8, so the
    // check must include the size of the type.
    EXPECT_DEATH(bb.read<double>(4), "out of bounds");
}
#endif

TEST(Device, NamesWithoutADeviceKeepTheNameAndWarnOnce) {
    std::vector<std::string> warnings;
    set_log_sink([&](LogLevel l, std::string_view m) { if (l == LogLevel::warning) warnings.emplace_back(m); });
    Device cuda = Context{"."}.create_device("cuda");
    // Both devices are created under the same sink, so the single warning expected below also
    // shows that "fallback" raises none.
    Device fallback = Context{"."}.create_device("fallback");
    set_log_sink({});
    EXPECT_EQ(cuda.backend_name(), "cuda");
    EXPECT_FALSE(cuda.has_native_backend());
    EXPECT_TRUE(fallback.has_native_backend());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cuda"), std::string::npos);
    // Memory figures must be usable even for a device that has no native backend.
    EXPECT_GT(cuda.total_memory(), 0u);
    EXPECT_LE(cuda.free_memory(), cuda.total_memory());
}
