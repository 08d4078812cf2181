#pragma once
// Host-side task parallelism for code above the kernel layer: a task arena of
// bounded concurrency with a task group that runs inside it (background work
// such as texture loading), isolation of a call from unrelated tasks, and a
// parallel loop over an index range. Kernels are dispatched through Kernel.h
// instead; these are for host work that is not a kernel.
//
// The task library itself stays behind this header: nothing above the kernel
// layer includes it.

#include <cstddef>
#include <functional>
#include <memory>

namespace orvane::compute {

// A fixed set of worker slots; work submitted with execute runs on at most
// max_concurrency threads, `reserved_for_callers` of which are kept for the
// threads that call execute (an arena needs one for the thread that waits in
// it). Construction does not start threads; initialize (or the first
// execute) does, and a second initialize is a no-op. The arena takes no more
// slots than the threads parallel loops may use when it starts
// (thread_limit()): oneTBB cannot start more, and a request for more only
// makes it print a warning.
class TaskArena {
public:
    explicit TaskArena(int max_concurrency, unsigned reserved_for_callers = 1);
    ~TaskArena();
    TaskArena(const TaskArena &) = delete;
    TaskArena &operator=(const TaskArena &) = delete;

    void initialize();
    int max_concurrency() const;
    // Runs f inside the arena and returns when f returns (tasks f starts may
    // still be running).
    void execute(const std::function<void()> &f);

private:
    friend class TaskGroup;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Tasks that run and are waited for together, in the arena that run and
// wait are executed in.
class TaskGroup {
public:
    TaskGroup();
    ~TaskGroup();
    TaskGroup(const TaskGroup &) = delete;
    TaskGroup &operator=(const TaskGroup &) = delete;

    void run(std::function<void()> task);
    // Waits for every task run so far, helping to run them meanwhile.
    void wait();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Runs f so that, while it waits inside, the calling thread picks up no task
// from outside f: a thread holding a lock that such a task needs would
// otherwise deadlock with itself.
void isolate(const std::function<void()> &f);

// The processors the process may run on: those of its affinity mask (as
// `taskset` or a batch system sets it), at least 1; fewer than the machine's
// when the mask leaves some out.
int processor_count();

// Caps the worker threads of every parallel loop and kernel dispatch of the
// process at `threads` (the calling thread among them), and never above
// processor_count(); 0 lifts the cap, so every processor the process may run
// on works. A negative count is refused (false, nothing changes). Task arenas
// of their own (texture loading) stay within the cap.
bool set_thread_limit(int threads);
// The threads a parallel loop may use now: the cap, or when no cap is set
// the processors the process may run on.
int thread_limit();

// body(first, last) for consecutive chunks of [begin, end) of about `grain`
// indices each, in parallel on the shared worker pool; returns when all are
// done.
void parallel_for(size_t begin, size_t end, size_t grain, const std::function<void(size_t, size_t)> &body);

} // namespace orvane::compute
