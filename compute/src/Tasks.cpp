// Tasks.h on oneTBB, the dispatch of every build but ThreadSanitize (which
// uses threads/PlainTasks.cpp instead).
#include <orvane/compute/Tasks.h>

#include "ArenaConcurrency.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvane::compute {

// The oneTBB arena exists from the first initialize or execute on: one made
// while the library loads would be sized before the process sets its limit.
struct TaskArena::Impl {
    int requested;
    unsigned reserved;
    std::once_flag started;
    std::optional<tbb::task_arena> arena;
    // Set last in get(), so a caller that sees true may read `arena` without going through
    // call_once.
    std::atomic<bool> running{false};

    Impl(int concurrency, unsigned reserved) : requested{concurrency}, reserved{reserved} {}
    tbb::task_arena &get() {
        // Callers racing for the first use block here until one of them has built the arena. If
        // building throws, the flag stays unset and the next call tries again.
        std::call_once(started, [this] {
            const int concurrency = ArenaConcurrency(requested);
            // The reservation cannot exceed the arena's own slots: 6 reserved in an arena of 4
            // becomes 4.
            arena.emplace(concurrency, std::min(reserved, static_cast<unsigned>(concurrency)),
                          tbb::task_arena::priority::normal);
            arena->initialize();
            running.store(true);
        });
        return *arena;
    }
};

TaskArena::TaskArena(int max_concurrency, unsigned reserved_for_callers)
    : impl{std::make_unique<Impl>(max_concurrency, reserved_for_callers)} {}
TaskArena::~TaskArena() = default;

void TaskArena::initialize() { impl->get(); }
int TaskArena::max_concurrency() const {
    // Asking for the size does not start the arena: until it runs, the answer is worked out from
    // the request.
    return impl->running.load() ? impl->arena->max_concurrency() : ArenaConcurrency(impl->requested);
}
void TaskArena::execute(const std::function<void()> &f) { impl->get().execute(f); }

struct TaskGroup::Impl {
    tbb::task_group group;
};

TaskGroup::TaskGroup() : impl{std::make_unique<Impl>()} {}
TaskGroup::~TaskGroup() = default;

void TaskGroup::run(std::function<void()> task) { impl->group.run(std::move(task)); }
void TaskGroup::wait() { impl->group.wait(); }

namespace {

std::mutex limitMutex;
std::unique_ptr<tbb::global_control> limit; // guarded by limitMutex

} // namespace

bool set_thread_limit(int threads) {
    if (threads < 0) return false;
    std::lock_guard lock{limitMutex};
    // The old control goes first, because oneTBB applies the smallest of the limits alive at once.
    // For 0 this is the whole job.
    limit.reset();
    if (threads > 0)
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                      static_cast<size_t>(std::min(threads, processor_count())));
    return true;
}

int thread_limit() {
    return static_cast<int>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

// While f waits for parallel work it started, the calling thread picks up no outside tasks.
void isolate(const std::function<void()> &f) { tbb::this_task_arena::isolate(f); }

void parallel_for(size_t begin, size_t end, size_t grain, const std::function<void(size_t, size_t)> &body) {
    if (begin >= end) return;
    // oneTBB wants a grain above 0. The grain only says when a range may still be split, so body
    // can get ranges longer than it.
    tbb::parallel_for(tbb::blocked_range<size_t>{begin, end, grain == 0 ? 1 : grain},
                      [&](const tbb::blocked_range<size_t> &r) { body(r.begin(), r.end()); });
}

} // namespace orvane::compute
