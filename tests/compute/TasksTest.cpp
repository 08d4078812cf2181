#include <orvane/compute/Compute.h>
#include <orvane/compute/Tasks.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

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
    EXPECT_EQ(thread_limit(), static_cast<int>(std::thread::hardware_concurrency()));
    if (std::thread::hardware_concurrency() > 2) EXPECT_GT(ThreadsOfADispatch(), 2u);
}
