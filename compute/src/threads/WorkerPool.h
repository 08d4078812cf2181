#pragma once
// The dispatch of the ThreadSanitize build: the work of Tasks.h (parallel
// loops, and so kernel blocks, and the tasks of task groups) on plain
// std::threads of our own, whose hand-over of work goes through a mutex and
// atomics that the sanitizer sees. Every other build runs the same calls on
// oneTBB (Tasks.cpp); this keeps what Tasks.h promises:
//
// - One process-wide set of workers (hardware threads - 1), started on first
//   use, serves loops and every arena, as oneTBB's workers do. The thread
//   limit caps the workers that take work (limit - 1 of them; the thread
//   that waits is the last), for loops and arenas together.
// - A loop's caller runs chunks too and, while it waits for the helpers, runs
//   nothing but its own loop's chunks, so a nested loop (inside a chunk or a
//   task) cannot deadlock, and every wait is isolated as isolate() asks.
// - The first exception of a loop is rethrown to its caller once every chunk
//   that had started has ended; the chunks not started are skipped, and so are
//   those of the loops nested in the failed one.
// - Tasks of a group run on the workers of the arena they were run in (at
//   most max_concurrency - reserved at once); wait() runs the group's queued
//   tasks on the waiting thread, then waits for those running. The first
//   exception of a task cancels the tasks not started and is rethrown by
//   wait(), after which the group is usable again.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::compute::threads {

struct ArenaState;

// The tasks of one TaskGroup. Queued tasks wait here; an arena holds one
// ticket per task run in it, naming the group to take a task from.
struct GroupState {
    std::deque<std::function<void()>> queued; // guarded by the pool's mutex
    size_t unfinished = 0;                    // queued and running, likewise
    bool cancelled = false;                   // likewise
    std::exception_ptr error;                 // first failure since the last wait, likewise
};

// An arena's worker slots and its tickets.
struct ArenaState {
    int max_concurrency = 1;
    int worker_slots = 0;                           // max_concurrency - reserved
    int active = 0;                                 // workers running its tasks; guarded by the pool's mutex
    std::deque<std::shared_ptr<GroupState>> tickets; // likewise
};

// One parallel loop in flight. It lives on its caller's stack; helpers join it
// through the pool and the caller returns only once all have left.
struct Loop {
    size_t begin = 0, end = 0, grain = 1, chunks = 0;
    const std::function<void(size_t, size_t)> *body = nullptr;
    const Loop *parent = nullptr;         // the loop whose chunk started this one
    ArenaState *arena = nullptr;          // the arena the caller was in, for tasks run inside chunks
    std::atomic<size_t> next{0};          // the next chunk to claim
    std::atomic<bool> failed{false};
    std::exception_ptr error;             // guarded by errorMutex
    std::mutex errorMutex;
    int helpers = 0;                      // guarded by the pool's mutex

    bool cancelled() const noexcept;
};

class WorkerPool {
public:
    // The process's pool, created with its threads on first use and never
    // destroyed: static objects may still run work while the process exits,
    // and the idle workers hold nothing.
    static WorkerPool &get();

    void run_loop(size_t begin, size_t end, size_t grain, const std::function<void(size_t, size_t)> &body);

    std::shared_ptr<ArenaState> make_arena(int max_concurrency, unsigned reserved);
    void drop_arena(const std::shared_ptr<ArenaState> &arena);
    void run_task(ArenaState &arena, const std::shared_ptr<GroupState> &group, std::function<void()> task);
    // Runs the group's queued tasks here, waits for its running ones, and
    // rethrows the first failure.
    void wait_group(GroupState &group);
    // Drops the tasks not started and waits for the running ones.
    void cancel_group(GroupState &group);

    // The arena of the calling thread: the one it executes in, or the one of
    // the loop or task it runs for; null outside any.
    static ArenaState *&current_arena() noexcept;
    ArenaState &default_arena() noexcept { return *defaultArena; }

    void limit_changed();

private:
    WorkerPool();
    void work(unsigned index);
    void run_chunks(Loop &loop);
    void run_one(ArenaState *arena, GroupState &group, std::function<void()> task, std::unique_lock<std::mutex> &lock);
    Loop *open_loop() const;
    std::shared_ptr<ArenaState> arena_with_work() const;

    std::mutex mutex;
    std::condition_variable wake;     // workers: work posted or the limit changed
    std::condition_variable progress; // waiters: a helper left a loop or a task ended
    std::vector<Loop *> loops;        // open loops, newest last
    std::vector<std::shared_ptr<ArenaState>> arenas;
    std::shared_ptr<ArenaState> defaultArena;
    std::vector<std::thread> workers;
};

// The thread limit of Tasks.h: 0 when none is set.
int limit() noexcept;
void set_limit(int threads) noexcept;

} // namespace orvane::compute::threads
