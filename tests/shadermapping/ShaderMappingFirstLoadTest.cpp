// The first lookups of a process, made by several threads at once: one load,
// and every thread sees the complete tables. A program of its own, so that
// nothing has loaded the tables before.

#include "shadermapping/ShaderMapping.h"
#include "shadermapping/ShaderMappingTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane {
namespace {

TEST(ShaderMappingFirstLoad, ConcurrentFirstLookupsLoadOnceAndSeeEverything) {
    // Not loaded when the program starts: only on first use.
    ASSERT_EQ(ShaderMappingTableLoads(), 0);

    constexpr int threadCount = 8;
    std::atomic<int> waiting{threadCount};
    std::vector<int> answers(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Released together, to make the first lookups overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Each a different first operation; the last rows of both texts
            // answering proves each thread saw a whole table.
            const bool first = t % 2 ? HasMappedProperty("ARNOLD_ND_switch_rgba", "index")
                                     : IsMappedNodeType("ND_separate4_vector4");
            const bool last = HasMappedProperty("ARNOLD_ND_switch_rgba", "input19") &&
                              IsMappedNodeType("ND_separate4_vector4");
            answers[t] = first && last && MappedNodeTypes().size() == 559u ? 1 : 0;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(answers[t], 1) << "thread " << t;
    EXPECT_EQ(ShaderMappingTableLoads(), 1);
}

} // namespace
} // namespace orvane
