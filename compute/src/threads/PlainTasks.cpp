// Tasks.h on the plain-thread pool (the ThreadSanitize build; WorkerPool.h
// says how it keeps what Tasks.h promises). Tasks.cpp is the oneTBB twin.
#include <orvane/compute/Tasks.h>

#include "ArenaConcurrency.h"
#include "threads/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace orvane::compute {

using threads::WorkerPool;

// The arena's state exists from the first initialize or execute on, so that
// an arena built while the library loads starts no thread.
struct TaskArena::Impl {
    int requested;
    unsigned reserved;
    std::once_flag started;
    std::shared_ptr<threads::ArenaState> state;
    std::atomic<int> concurrency{0}; // once started

    Impl(int c, unsigned r) : requested{c}, reserved{r} {}
    threads::ArenaState &get() {
        std::call_once(started, [this] {
            const int slots = ArenaConcurrency(requested);
            state = WorkerPool::get().make_arena(slots, reserved);
            concurrency.store(slots);
        });
        return *state;
    }
};

TaskArena::TaskArena(int max_concurrency, unsigned reserved_for_callers)
    : impl{std::make_unique<Impl>(max_concurrency, reserved_for_callers)} {}

TaskArena::~TaskArena() {
    if (impl->state) WorkerPool::get().drop_arena(impl->state);
}

void TaskArena::initialize() { impl->get(); }
int TaskArena::max_concurrency() const {
    const int started = impl->concurrency.load();
    return started > 0 ? started : ArenaConcurrency(impl->requested);
}

void TaskArena::execute(const std::function<void()> &f) {
    threads::ArenaState &arena = impl->get();
    threads::ArenaState *&current = WorkerPool::current_arena();
    struct Restore {
        threads::ArenaState *&slot, *previous;
        ~Restore() { slot = previous; }
    } restore{current, current};
    current = &arena;
    f();
}

struct TaskGroup::Impl {
    std::shared_ptr<threads::GroupState> state = std::make_shared<threads::GroupState>();
    std::atomic<bool> used{false};
};

TaskGroup::TaskGroup() : impl{std::make_unique<Impl>()} {}

TaskGroup::~TaskGroup() {
    if (impl->used.load()) WorkerPool::get().cancel_group(*impl->state);
}

void TaskGroup::run(std::function<void()> task) {
    WorkerPool &pool = WorkerPool::get();
    impl->used.store(true);
    threads::ArenaState *arena = WorkerPool::current_arena();
    pool.run_task(arena ? *arena : pool.default_arena(), impl->state, std::move(task));
}

void TaskGroup::wait() {
    if (impl->used.load()) WorkerPool::get().wait_group(*impl->state);
}

bool set_thread_limit(int threads) {
    if (threads < 0) return false;
    threads::set_limit(threads > 0 ? std::min(threads, processor_count()) : 0);
    return true;
}

int thread_limit() {
    const int limit = threads::limit();
    return limit > 0 ? limit : processor_count();
}

// Every wait of the pool runs only its own work already.
void isolate(const std::function<void()> &f) { f(); }

void parallel_for(size_t begin, size_t end, size_t grain, const std::function<void(size_t, size_t)> &body) {
    if (begin >= end) return;
    WorkerPool::get().run_loop(begin, end, grain, body);
}

} // namespace orvane::compute
