#pragma once
// The training records a guide collects in one pass, in an order fixed by
// the paths that made them, whatever order threads finish those paths in.
//
// Each path of a pass (one per pixel of the film) owns kSlotsPerPath slots
// of a staging area: its end writes its records there with their number
// (Submit), and adds that number to the pass's total. After the pass
// Collect copies them, path by path in a fixed order of the pixels, into the
// records that training reads (member-wise, `words` floats each, up to
// `capacity`): a pass with more keeps those of the first paths of that
// order, the same ones at any thread count, and counts the rest.
//
// The staging area holds `capacity` paths at most. On a larger film the
// order strides over the pixels (a fixed permutation), so that the paths
// that stage spread over the whole picture; the others are counted only.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Command.h>

#include <cstdint>

namespace orvane {

namespace compute {
class Device;
}

class TrainingRecordStore {
public:
    static constexpr uint32_t kSlotsPerPath = 3u;
    static constexpr uint32_t kMaxWords = 8u;

    TrainingRecordStore(compute::Device &device, uint32_t words, uint32_t capacity);

    // Sizes the staging area for a film of `pixels` pixels.
    void Setup(uint32_t pixels);

    // ---- kernel side ----
    // The `count` (at most kSlotsPerPath) records of the path of pixel
    // `pixelIndex`, each `words` floats.
    void Submit(uint32_t pixelIndex, uint32_t count, const float (*records)[kMaxWords]) const noexcept;
    // Word w of the collected record at slot.
    float Word(uint32_t slot, uint32_t w) const noexcept { return records.data()[size_t{w} * capacity + slot]; }
    void SetWord(uint32_t slot, uint32_t w, float v) const noexcept { records.data()[size_t{w} * capacity + slot] = v; }
    // Every record of the pass, collected or not.
    uint32_t Total() const noexcept { return counts.read(0); }
    // The collected records (slots 0 to Stored() - 1).
    uint32_t Stored() const noexcept { return counts.read(1); }

    // ---- host side ----
    // Empties the pass's staging area and counts.
    compute::Command Reset() const;
    // The pass's staged records into the collected ones, in the paths'
    // order (runs on the stream, after the pass's kernels).
    compute::Command Collect() const;
    // Tests: `total` records of which the first min(total, capacity) are
    // the collected ones (as planted with SetWord).
    void SetTotal(uint32_t total) const noexcept;
    uint32_t Capacity() const noexcept { return capacity; }
    uint32_t StagedPaths() const noexcept { return stagedPaths; }

private:
    compute::Device *device;
    uint32_t words, capacity;
    // Member-wise: word w of slot s at w * capacity + s.
    compute::Buffer<float> records;
    // The pass's total and the collected count.
    compute::Buffer<uint32_t> counts;
    // kSlotsPerPath * kMaxWords floats per staged path, and each staged
    // path's record count.
    compute::Buffer<float> staging;
    compute::Buffer<uint32_t> stagedCounts;
    uint32_t pixels = 0, stagedPaths = 0;
    // A pixel's place in the order: pixel * stride mod pixels (1 while the
    // film fits the staging area).
    uint32_t stride = 1;
};

} // namespace orvane
