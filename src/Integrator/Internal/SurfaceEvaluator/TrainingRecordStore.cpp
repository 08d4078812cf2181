/*
 * Stages each path's training records in slots of its own, then packs them into one bounded array
 * whose order does not depend on thread timing. Setup must size the staging area before paths can
 * stage anything. In each pass Reset clears the counts, kernels call Submit concurrently, and
 * Collect copies the staged records and publishes how many were stored. The total is counted
 * separately, so it can exceed the stored number.
 */
#include "Integrator/Internal/SurfaceEvaluator/TrainingRecordStore.h"

#include <orvane/compute/Device.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace orvane {

using namespace compute;

TrainingRecordStore::TrainingRecordStore(Device &d, uint32_t w, uint32_t c) : device{&d}, words{w}, capacity{c} {
    if (words == 0u || words > kMaxWords || capacity == 0u)
        throw std::invalid_argument("TrainingRecordStore: 1 to 8 words a record and some capacity");
    records = device->create_buffer<float>(size_t{words} * capacity);
    counts = device->create_buffer<uint32_t>(2);
    std::fill_n(records.data(), records.size(), 0.0f);
    counts.write(0, 0u);
    counts.write(1, 0u);
}

void TrainingRecordStore::Setup(uint32_t filmPixels) {
    // An unchanged size returns before any reallocation, so staged data survives a repeated call.
    if (filmPixels == pixels) return;
    pixels = filmPixels;
    stagedPaths = std::min(pixels, capacity);
    stride = 1u;
    if (pixels > capacity) {
        // The order's r-th pixel is r g mod pixels, g about the golden
        // section of the film and prime to its size: consecutive places land
        // far apart, so the first places spread over the film. A pixel's
        // place is then its index times the inverse of g.
        auto g = static_cast<int64_t>(static_cast<double>(pixels) * 0.6180339887498949);
        while (std::gcd(g, int64_t{pixels}) != 1) ++g;
        // Extended Euclid: t0 * g stays congruent to r0 modulo pixels, so at the end r0 is the gcd
        // 1 and t0 the inverse of g. For 10 pixels g starts at 6 and moves to 7, and t0 ends at 3,
        // as 3 * 7 = 21 = 1 mod 10.
        int64_t r0 = pixels, r1 = g, t0 = 0, t1 = 1;
        while (r1 != 0) {
            const int64_t q = r0 / r1;
            r0 = std::exchange(r1, r0 - q * r1);
            t0 = std::exchange(t1, t0 - q * t1);
        }
        // t0 may end negative; this brings it into 0 to pixels - 1.
        stride = static_cast<uint32_t>((t0 % pixels + pixels) % pixels);
    }
    staging = device->create_buffer<float>(std::max<size_t>(1, size_t{stagedPaths} * kSlotsPerPath * kMaxWords));
    stagedCounts = device->create_buffer<uint32_t>(std::max<uint32_t>(1u, stagedPaths));
    // Zero counts keep Collect from reading slots that no path has written.
    std::fill_n(stagedCounts.data(), stagedCounts.size(), 0u);
}

void TrainingRecordStore::Submit(uint32_t pixelIndex, uint32_t count, const float (*path)[kMaxWords]) const noexcept {
    if (count == 0u) return;
    // Added before the early returns below, so paths that are not staged still count in the total.
    counts.atomic(0).fetch_add(count);
    if (pixelIndex >= pixels) return;
    // The product needs 64 bits on large films. With 10 pixels and stride 3, pixel 7 gets place 1
    // and pixel 4 place 2; distinct pixels never share a place, so the slots need no lock.
    const auto place = static_cast<uint32_t>(uint64_t{pixelIndex} * stride % pixels);
    if (place >= stagedPaths) return;
    const uint32_t n = std::min(count, kSlotsPerPath);
    float *slots = staging.data() + size_t{place} * kSlotsPerPath * kMaxWords;
    std::memcpy(slots, path, sizeof(float) * kMaxWords * n);
    stagedCounts.write(place, n);
}

// The command captures this, so the store must outlive its execution.
Command TrainingRecordStore::Reset() const {
    return Command{[this] {
        counts.write(0, 0u);
        counts.write(1, 0u);
        if (stagedPaths > 0u) std::fill_n(stagedCounts.data(), stagedPaths, 0u);
    }};
}

Command TrainingRecordStore::Collect() const {
    return Command{[this] {
        uint32_t stored = 0;
        const uint32_t *n = stagedCounts.data();
        const float *slots = staging.data();
        float *out = records.data();
        for (uint32_t place = 0; place < stagedPaths && stored < capacity; ++place) {
            const float *path = slots + size_t{place} * kSlotsPerPath * kMaxWords;
            // Capacity can run out in the middle of a path, which then keeps only its first
            // records. With capacity 4, word 1 of record 3 lands at 1 * 4 + 3 = 7.
            for (uint32_t i = 0; i < n[place] && stored < capacity; ++i, ++stored)
                for (uint32_t w = 0; w < words; ++w) out[size_t{w} * capacity + stored] = path[i * kMaxWords + w];
        }
        counts.write(1, stored);
    }};
}

void TrainingRecordStore::SetTotal(uint32_t total) const noexcept {
    counts.write(0, total);
    counts.write(1, std::min(total, capacity));
}

} // namespace orvane
