// The scene lock: a one-step try for callers that must not wait, and a set
// that waits for the holder to release it.

#include "Scene/Scene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvane {
namespace {

TEST(SceneLock, TryLockTakesOnlyAFreeLock) {
    Scene scene("lock", true);
    EXPECT_TRUE(scene.TryLock());
    EXPECT_TRUE(scene.SceneLocked());
    EXPECT_FALSE(scene.TryLock()) << "held already";
    scene.SetLock(false);
    EXPECT_FALSE(scene.SceneLocked());
    EXPECT_TRUE(scene.TryLock());
    scene.SetLock(false);
}

TEST(SceneLock, SetLockWaitsForTheHolder) {
    Scene scene("lock", true);
    scene.SetLock(true);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        scene.SetLock(true);
        acquired.store(true);
        scene.SetLock(false);
    });
    // However long the holder keeps it, the waiter does not take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    scene.SetLock(false);
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_FALSE(scene.SceneLocked());
}

} // namespace
} // namespace orvane
