#pragma once
// Counts of the rays the accels trace, for benchmarks and profiling: every
// closest-hit trace, any-hit trace and ray query of any accel, on any thread,
// while counting is on. Off by default; when off a trace pays one relaxed
// load of a flag. Counts are per thread and summed when read, so counting
// adds no contention between threads.

#include <cstdint>

namespace orvane::compute {

struct RayCounts {
    uint64_t closest = 0; // closest-hit traces and query_all queries
    uint64_t any = 0;     // any-hit traces and query_any queries
    uint64_t total() const noexcept { return closest + any; }
};

void set_ray_counting(bool on) noexcept;
// The counts since the last reset (of threads still alive or finished).
RayCounts ray_counts() noexcept;
void reset_ray_counts() noexcept;

namespace internal {
void count_ray(bool any) noexcept;
} // namespace internal

} // namespace orvane::compute
