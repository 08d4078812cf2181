/*
 * Counts closest-hit and any-hit rays in per-thread counters, so that tracing threads share
 * neither a lock nor a running total. While counting is switched on, a ray adds one to its own
 * thread's pair; reading sums the pairs and resetting zeroes them, both under the registry's
 * mutex.
 */
#include <orvane/compute/RayStatistics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::compute {

namespace {

struct ThreadCounts {
    std::atomic<uint64_t> closest{0};
    std::atomic<uint64_t> any{0};
};

std::atomic<bool> counting{false};

// Every thread's counters, kept after the thread ends so that its rays still
// count.
struct Registry {
    std::mutex mutex;
    // Held by pointer, so that the address a thread caches stays valid when the vector grows.
    std::vector<std::unique_ptr<ThreadCounts>> threads;
};

Registry &registry() {
    static Registry r;
    return r;
}

ThreadCounts &mine() {
    // Runs once per thread, at its first counted ray; later rays skip the lock.
    thread_local ThreadCounts *counts = [] {
        Registry &r = registry();
        std::lock_guard lock{r.mutex};
        r.threads.push_back(std::make_unique<ThreadCounts>());
        return r.threads.back().get();
    }();
    return *counts;
}

} // namespace

void set_ray_counting(bool on) noexcept { counting.store(on, std::memory_order_relaxed); }

// Rays counted while the loop runs may be missing from the sum.
RayCounts ray_counts() noexcept {
    Registry &r = registry();
    std::lock_guard lock{r.mutex};
    RayCounts sum;
    for (const auto &t : r.threads) {
        sum.closest += t->closest.load(std::memory_order_relaxed);
        sum.any += t->any.load(std::memory_order_relaxed);
    }
    return sum;
}

void reset_ray_counts() noexcept {
    Registry &r = registry();
    std::lock_guard lock{r.mutex};
    for (const auto &t : r.threads) {
        t->closest.store(0, std::memory_order_relaxed);
        t->any.store(0, std::memory_order_relaxed);
    }
}

namespace internal {
void count_ray(bool any) noexcept {
    if (!counting.load(std::memory_order_relaxed)) return;
    ThreadCounts &c = mine();
    (any ? c.any : c.closest).fetch_add(1, std::memory_order_relaxed);
}
} // namespace internal

} // namespace orvane::compute
