#pragma once
// The slots a task arena gets when it starts, in both dispatch builds.

#include <orvane/compute/Tasks.h>

#include <algorithm>

namespace orvane::compute {

// An arena asking for `requested` slots (0 or less: as many as may run) gets
// no more than the threads parallel loops may use now.
inline int ArenaConcurrency(int requested) {
    const int limit = thread_limit();
    return requested > 0 ? std::min(requested, limit) : limit;
}

} // namespace orvane::compute
