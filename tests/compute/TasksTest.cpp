#include <orvane/compute/Compute.h>
#include <orvane/compute/Tasks.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace orvane::compute;

namespace {

// The distinct threads that ran blocks of a kernel dispatch of many short
// blocks, each long enough that idle workers would join in.
size_t ThreadsOfADispatch() {
    Device device = Context{"."}.create_device("cpu");
    Stream stream = device.create_stream();
    std::mutex mutex;
    std::set<std::thread::id> ids;
    auto shader = device.compile<1>(
        [&] {
            if (thread_id().x != 0) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard lock{mutex};
            ids.insert(std::this_thread::get_id());
        },
        {}, uint3{1, 1, 1});
    stream << shader().dispatch(uint3{512, 1, 1}) << synchronize();
    return ids.size();
}

} // namespace

TEST(Tasks, ThreadLimitCapsKernelDispatchesAndLoops) {
    // Uncapped, the pool uses the processors the process may run on (fewer
    // than the machine's when its affinity is restricted).
    const int uncapped = thread_limit();
    ASSERT_TRUE(set_thread_limit(2));
    EXPECT_EQ(thread_limit(), 2);
    EXPECT_LE(ThreadsOfADispatch(), 2u);
    std::mutex mutex;
    std::set<std::thread::id> ids;
    parallel_for(0, 256, 1, [&](size_t, size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock{mutex};
        ids.insert(std::this_thread::get_id());
    });
    EXPECT_LE(ids.size(), 2u);

    EXPECT_FALSE(set_thread_limit(-1));
    EXPECT_EQ(thread_limit(), 2); // a refused count changes nothing

    ASSERT_TRUE(set_thread_limit(0));
    EXPECT_EQ(thread_limit(), uncapped);
    if (uncapped > 2) {
        EXPECT_GT(ThreadsOfADispatch(), 2u);
    }
}

// Loops started inside the chunks of other loops, from several threads at
// once: every index runs exactly once, and no wait blocks for good on work
// only it could run.
TEST(Tasks, NestedLoopsFromSeveralThreadsRunEveryIndexOnce) {
    constexpr size_t outer = 48, inner = 40;
    constexpr int callers = 4;
    std::vector<std::atomic<int>> runs(callers * outer * inner);
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
        threads.emplace_back([&, c] {
            parallel_for(0, outer, 1, [&](size_t first, size_t last) {
                for (size_t i = first; i < last; ++i)
                    parallel_for(0, inner, 3, [&](size_t f, size_t l) {
                        for (size_t j = f; j < l; ++j) runs[(c * outer + i) * inner + j].fetch_add(1);
                    });
            });
        });
    for (auto &t : threads) t.join();
    size_t wrong = 0;
    for (auto &r : runs) wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0u);
}

// The first exception of a body reaches the caller, the chunks not started by
// then are skipped, and the next loop runs normally.
TEST(Tasks, AnExceptionInALoopCancelsItAndReachesTheCaller) {
    constexpr size_t n = 100000;
    std::atomic<size_t> started{0};
    try {
        parallel_for(0, n, 1, [&](size_t, size_t) {
            started.fetch_add(1);
            throw std::runtime_error{"chunk failed"};
        });
        ADD_FAILURE() << "the loop returned normally";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "chunk failed");
    }
    EXPECT_LT(started.load(), n / 2);

    std::atomic<size_t> ran{0};
    parallel_for(0, n, 64, [&](size_t first, size_t last) { ran.fetch_add(last - first); });
    EXPECT_EQ(ran.load(), n);
}

// Tasks of a group run in its arena on at most max_concurrency threads at
// once; wait rethrows the first failure, the tasks not started after it are
// dropped, and the group then takes and waits for new tasks as before.
TEST(Tasks, GroupTasksStayWithinTheArenaAndWaitRethrows) {
    TaskArena arena{2, 1};
    TaskGroup group;
    EXPECT_EQ(arena.max_concurrency(), 2);
    std::atomic<int> running{0}, most{0}, done{0};
    std::atomic<bool> failing{false};
    auto task = [&](bool fail) {
        return [&, fail] {
            if (fail) failing = true;
            const int now = running.fetch_add(1) + 1;
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
            // The others take long enough that the failure comes while
            // most of them wait, however the threads are scheduled.
            std::this_thread::sleep_for(std::chrono::microseconds(fail ? 300 : 1000));
            running.fetch_sub(1);
            if (fail) throw std::runtime_error{"task failed"};
            done.fetch_add(1);
        };
    };
    // The failing task first, and the others once it runs.
    arena.execute([&] { group.run(task(true)); });
    for (int spins = 0; !failing && spins < 10000; ++spins) std::this_thread::sleep_for(std::chrono::microseconds(100));
    arena.execute([&] {
        for (int i = 0; i < 39; ++i) group.run(task(false));
    });
    EXPECT_THROW(arena.execute([&] { group.wait(); }), std::runtime_error);
    EXPECT_LE(most.load(), 2);
    EXPECT_LT(done.load(), 39);

    done = 0;
    arena.execute([&] {
        for (int i = 0; i < 8; ++i) group.run(task(false));
    });
    EXPECT_NO_THROW(arena.execute([&] { group.wait(); }));
    EXPECT_EQ(done.load(), 8);
    EXPECT_LE(most.load(), 2);
}
