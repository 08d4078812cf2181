// The processors the process may run on, for both dispatch builds (oneTBB
// and the plain-thread pool).
#include <orvane/compute/Tasks.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <sched.h>

namespace orvane::compute {

int processor_count() {
    // The mask's size grows until it holds every processor the kernel knows.
    for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
        cpu_set_t *set = CPU_ALLOC(processors);
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        const bool read = sched_getaffinity(0, size, set) == 0;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (read) return std::max(1, count);
        if (error != EINVAL) break;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace orvane::compute
