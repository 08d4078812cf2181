/*
 * Shares parallel loops and group tasks out among a fixed set of threads. run_loop lists a Loop
 * that others can help with, and run_task queues a task with a ticket in an arena; both then
 * signal `wake`, on which the threads in work sleep. Callers work too, in run_loop and wait_group,
 * and sleep on `progress` once nothing of their own is left to start. One mutex guards the lists,
 * queues and counts, while chunks are claimed through an atomic counter. The mutex is released
 * while chunks and tasks run, so they may call back into the pool.
 */
#include "threads/WorkerPool.h"

#include <orvane/compute/Tasks.h>

#include <algorithm>

namespace orvane::compute::threads {

namespace {

std::atomic<int> threadLimit{0};
std::atomic<WorkerPool *> instance{nullptr};

// The loop whose chunk the calling thread runs, parent of any loop it starts.
const Loop *&current_loop() noexcept {
    static thread_local const Loop *loop = nullptr;
    return loop;
}

// Worker `index` takes work only while the limit leaves it a place beside the
// waiting thread.
bool may_work(unsigned index) noexcept {
    const int l = threadLimit.load(std::memory_order_relaxed);
    // With a limit of 4, workers 0, 1 and 2 pass and the waiting thread is the fourth. A worker
    // asks only before it takes work, so a lowered limit does not stop one in the middle of a
    // loop.
    return l == 0 || static_cast<long>(index) + 1 < l;
}

} // namespace

int limit() noexcept { return threadLimit.load(); }

void set_limit(int threads) noexcept {
    threadLimit.store(threads);
    if (WorkerPool *pool = instance.load()) pool->limit_changed();
}

bool Loop::cancelled() const noexcept {
    // The parents are still alive here: the chunk that started the inner loop has not returned.
    for (const Loop *l = this; l; l = l->parent)
        if (l->failed.load(std::memory_order_relaxed)) return true;
    return false;
}

WorkerPool &WorkerPool::get() {
    static WorkerPool *pool = [] {
        auto *p = new WorkerPool;
        instance.store(p);
        return p;
    }();
    return *pool;
}

WorkerPool::WorkerPool() {
    const unsigned hardware = static_cast<unsigned>(processor_count());
    defaultArena = std::make_shared<ArenaState>();
    defaultArena->max_concurrency = static_cast<int>(hardware);
    defaultArena->worker_slots = defaultArena->max_concurrency - 1;
    arenas.push_back(defaultArena);
    for (unsigned i = 0; i + 1 < hardware; ++i) workers.emplace_back([this, i] { work(i); });
}

ArenaState *&WorkerPool::current_arena() noexcept {
    static thread_local ArenaState *arena = nullptr;
    return arena;
}

// Passing through the mutex catches a worker that has read the old limit but is not yet asleep;
// without it that worker could miss the signal.
void WorkerPool::limit_changed() {
    { std::lock_guard lock{mutex}; }
    wake.notify_all();
}

Loop *WorkerPool::open_loop() const {
    // Newest first helps inner loops, for which outer chunks are waiting. The counter is only a
    // hint here; run_chunks decides by claiming. Needs the mutex.
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        if ((*it)->next.load(std::memory_order_relaxed) < (*it)->chunks && !(*it)->cancelled()) return *it;
    return nullptr;
}

std::shared_ptr<ArenaState> WorkerPool::arena_with_work() const {
    for (const auto &a : arenas)
        if (!a->tickets.empty() && a->active < a->worker_slots) return a;
    return nullptr;
}

void WorkerPool::run_chunks(Loop &loop) {
    const Loop *outer = current_loop();
    current_loop() = &loop;
    while (!loop.cancelled()) {
        const size_t c = loop.next.fetch_add(1, std::memory_order_relaxed);
        if (c >= loop.chunks) break;
        const size_t first = loop.begin + c * loop.grain;
        // Subtracting avoids the overflow that first + grain could have near the top of size_t.
        // For 0 to 10 with grain 4, chunk 2 starts at 8, has 2 left and ends at 10.
        const size_t last = loop.end - first > loop.grain ? first + loop.grain : loop.end;
        try {
            (*loop.body)(first, last);
        } catch (...) {
            std::lock_guard guard{loop.errorMutex};
            if (!loop.error) loop.error = std::current_exception();
            loop.failed.store(true);
        }
    }
    current_loop() = outer;
}

void WorkerPool::run_loop(size_t begin, size_t end, size_t grain, const std::function<void(size_t, size_t)> &body) {
    Loop loop;
    loop.begin = begin;
    loop.end = end;
    loop.grain = grain == 0 ? 1 : grain;
    const size_t n = end - begin;
    // Rounds up without adding to n: 10 with grain 4 gives 2 + 1 = 3 chunks. begin must be below
    // end, as parallel_for makes sure.
    loop.chunks = n / loop.grain + (n % loop.grain != 0);
    loop.body = &body;
    loop.parent = current_loop();
    loop.arena = current_arena();
    if (loop.chunks == 1 || workers.empty() || threadLimit.load() == 1) {
        run_chunks(loop);
    } else {
        {
            std::lock_guard lock{mutex};
            loops.push_back(&loop);
        }
        wake.notify_all();
        run_chunks(loop);
        std::unique_lock lock{mutex};
        // Unlisting comes before the wait: no new helper can join, those already counted drain
        // out, and only then may the Loop leave the stack.
        loops.erase(std::find(loops.begin(), loops.end(), &loop));
        progress.wait(lock, [&] { return loop.helpers == 0; });
    }
    // Every helper has left under the pool's mutex, after its last write.
    if (loop.error) std::rethrow_exception(loop.error);
}

std::shared_ptr<ArenaState> WorkerPool::make_arena(int max_concurrency, unsigned reserved) {
    auto arena = std::make_shared<ArenaState>();
    arena->max_concurrency = max_concurrency;
    // 4 with 1 reserved gives 3; with 6 reserved it gives 0, and the tasks then run only in
    // wait_group.
    arena->worker_slots = std::max(0, max_concurrency - static_cast<int>(reserved));
    std::lock_guard lock{mutex};
    arenas.push_back(arena);
    return arena;
}

void WorkerPool::drop_arena(const std::shared_ptr<ArenaState> &arena) {
    // Its tickets go; the tasks stay queued in their groups, whose wait runs them.
    std::lock_guard lock{mutex};
    arenas.erase(std::remove(arenas.begin(), arenas.end(), arena), arenas.end());
}

void WorkerPool::run_task(ArenaState &arena, const std::shared_ptr<GroupState> &group, std::function<void()> task) {
    {
        std::lock_guard lock{mutex};
        group->queued.push_back(std::move(task));
        ++group->unfinished;
        arena.tickets.push_back(group);
    }
    wake.notify_all();
}

// Enter with the lock held and the task already off the queue; the lock is held again on return. A
// null arena leaves the thread's own in place. A skipped task still counts as finished, or waiters
// would never be done.
void WorkerPool::run_one(ArenaState *arena, GroupState &group, std::function<void()> task,
                         std::unique_lock<std::mutex> &lock) {
    const bool skip = group.cancelled;
    lock.unlock();
    std::exception_ptr failure;
    if (!skip) {
        ArenaState *outer = current_arena();
        if (arena) current_arena() = arena;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        current_arena() = outer;
    }
    task = nullptr; // what the task captured goes before its end is counted
    lock.lock();
    if (failure) {
        if (!group.error) group.error = failure;
        group.cancelled = true;
    }
    --group.unfinished;
    progress.notify_all();
}

void WorkerPool::wait_group(GroupState &group) {
    std::unique_lock lock{mutex};
    for (;;) {
        if (!group.queued.empty()) {
            auto task = std::move(group.queued.front());
            group.queued.pop_front();
            run_one(nullptr, group, std::move(task), lock);
        } else if (group.unfinished == 0) {
            break;
        } else {
            progress.wait(lock);
        }
    }
    const std::exception_ptr error = group.error;
    group.error = nullptr;
    group.cancelled = false;
    lock.unlock();
    if (error) std::rethrow_exception(error);
}

void WorkerPool::cancel_group(GroupState &group) {
    // Declared ahead of the lock and destroyed after the unlock: destroying a task can run code of
    // its captures, which would deadlock if it called the pool under the mutex.
    std::deque<std::function<void()>> dropped;
    std::unique_lock lock{mutex};
    group.cancelled = true;
    // With 5 unfinished and 3 queued, 2 are left to wait for. The dropped tasks' tickets stay
    // behind, and work discards them when it finds the queue empty.
    group.unfinished -= group.queued.size();
    dropped.swap(group.queued);
    progress.wait(lock, [&] { return group.unfinished == 0; });
    lock.unlock();
}

void WorkerPool::work(unsigned index) {
    std::unique_lock lock{mutex};
    for (;;) {
        // Chosen once: a loop's chunks are claimed without the lock, so a
        // second look may find it exhausted.
        Loop *loop = nullptr;
        std::shared_ptr<ArenaState> arena;
        wake.wait(lock, [&] {
            if (!may_work(index)) return false;
            loop = open_loop();
            if (!loop) arena = arena_with_work();
            return loop || arena;
        });
        if (loop) {
            // Counted before the lock is released, so the caller cannot return and destroy the
            // loop under this helper.
            ++loop->helpers;
            lock.unlock();
            current_arena() = loop->arena;
            run_chunks(*loop);
            current_arena() = nullptr;
            lock.lock();
            --loop->helpers; // the loop may end as soon as the lock is released
            progress.notify_all();
            continue;
        }
        // Held here: dropping the arena only unlists it.
        const std::shared_ptr<GroupState> group = std::move(arena->tickets.front());
        arena->tickets.pop_front();
        if (group->queued.empty()) continue; // its task was run by the group's wait
        auto task = std::move(group->queued.front());
        group->queued.pop_front();
        ++arena->active;
        run_one(arena.get(), *group, std::move(task), lock);
        --arena->active;
        // A worker kept out by the arena's full slots may take its next ticket.
        if (!arena->tickets.empty()) wake.notify_all();
    }
}

} // namespace orvane::compute::threads
