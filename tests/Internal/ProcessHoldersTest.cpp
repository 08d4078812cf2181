/*
 * Checks the process-wide holders for asset paths and texture loading: their values at start, the
 * thread count derived from the processor count, and tasks run through the shared arena and group.
 */
#include "Internal/ProcessHolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvane {
namespace {

TEST(ProcessHolders, EmptyAfterLoad) {
    EXPECT_EQ(renderNodesFile, "render_nodes.txt");
    EXPECT_TRUE(alternativeAssetPaths.empty());
}

TEST(ProcessHolders, TextureArenaGetsHalfTheThreadsButAtLeastOne) {
    EXPECT_EQ(TextureLoadingConcurrency(16), 8);
    // Integer halving rounds down, so 7 gives 3; 1 and 0 would give 0 and are raised to 1.
    EXPECT_EQ(TextureLoadingConcurrency(7), 3);
    EXPECT_EQ(TextureLoadingConcurrency(1), 1);
    EXPECT_EQ(TextureLoadingConcurrency(0), 1);
}

TEST(ProcessHolders, TextureTasksRunInTheArena) {
    std::atomic<int> done{0};
    textureLoadingArena.initialize(); // a no-op once done, as the scene calls it
    textureLoadingArena.execute([&] {
        for (int i = 0; i < 32; ++i) textureLoadingGroup.run([&] { ++done; });
    });
    // The tasks hold a reference to the local counter, so this wait must finish before the count
    // is read and before the test returns.
    textureLoadingArena.execute([&] { textureLoadingGroup.wait(); });
    EXPECT_EQ(done.load(), 32);
    EXPECT_LE(textureLoadingArena.max_concurrency(), TextureLoadingConcurrency(unsigned(compute::processor_count())));
}

} // namespace
} // namespace orvane
