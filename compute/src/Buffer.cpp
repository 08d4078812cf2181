#include <orvane/compute/Buffer.h>

#include <cstdlib>
#include <new>

namespace orvane::compute::internal {

// 64-byte alignment: a cache line, and enough for every vector record.
Allocation::Allocation(size_t n) : bytes{n} {
    if (n == 0) return;
    const size_t rounded = (n + 63u) & ~size_t{63u};
    data = std::aligned_alloc(64, rounded);
    if (!data) throw std::bad_alloc{};
    std::memset(data, 0, rounded);
}

Allocation::~Allocation() { std::free(data); }

} // namespace orvane::compute::internal
