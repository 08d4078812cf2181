#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonRuns.h"

#include <orvane/compute/Command.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <vector>

namespace orvane {

using namespace compute;

PhotonRuns::PhotonRuns(Device &device, const PhotonStore &photons, const Buffer<PhotonTreeNode> &treeNodes,
                       const Buffer<uint32_t> &uses, const Buffer<uint32_t> &photonCounter, uint32_t slots,
                       uint32_t passDispatches)
    : store{photons}, nodes{treeNodes}, useCounts{uses}, counter{photonCounter}, slotsPerDispatch{std::max(slots, 1u)},
      dispatches{std::max(passDispatches, 1u)}, blocksPerDispatch{(slotsPerDispatch + kBlock - 1u) / kBlock},
      runCounts{device.create_buffer<uint32_t>(size_t{dispatches} * blocksPerDispatch)},
      leading{device.create_buffer<Photon>(1)}, leadingSet{device.create_buffer<uint32_t>(1)} {
    // A pass whose kernel stages nothing (no lights) leaves empty runs.
    std::fill(runCounts.data(), runCounts.data() + runCounts.size(), 0u);
    leadingSet.write(0, 0u);
    // A block of kBlock slots at a time, without a thread's state for each.
    nodeShader = device.compile_block<1>(
        [this](BlockContext &block) {
            const uint32_t first = block.block_id().x * kBlock;
            const uint32_t end = std::min(first + kBlock, counter.read(0));
            for (uint32_t k = first; k < end; ++k) {
                nodes.write(k, PhotonTreeNode::Of(store.Pos(k), k));
                if (useCounts) useCounts.write(k, 0u);
            }
        },
        kBlockSize);
}

void PhotonRuns::SetLeadingPhoton(const Photon &photon) const noexcept {
    leading.write(0, photon);
    leadingSet.write(0, 1u);
}

void PhotonRuns::MoveRuns() const {
    const uint32_t capacity = std::min(store.Capacity(), static_cast<uint32_t>(nodes.size()));
    const uint32_t lead = leadingSet.read(0) != 0u && capacity > 0u ? 1u : 0u;
    leadingSet.write(0, 0u);
    const uint32_t runs = dispatches * blocksPerDispatch;
    // Where each run starts and goes, and how much of it fits.
    std::vector<uint32_t> from(runs), to(runs), count(runs);
    uint32_t n = lead;
    for (uint32_t r = 0; r < runs; ++r) {
        from[r] = (r / blocksPerDispatch) * slotsPerDispatch + (r % blocksPerDispatch) * kBlock;
        to[r] = n;
        count[r] = std::min(runCounts.read(r), capacity - n);
        n += count[r];
    }
    // The parts of the store lie end to end, so a run goes down (or stays)
    // unless a leading photon precedes it and every run before it is full:
    // then it goes up by one slot, onto the next run's first at most. Runs
    // going down go first, in order, each onto slots whose photons have
    // moved already; then the ones going up, which come before every other,
    // the last first.
    for (uint32_t r = 0; r < runs; ++r)
        if (to[r] <= from[r]) store.Move(to[r], from[r], count[r]);
    for (uint32_t r = runs; r-- > 0u;)
        if (to[r] > from[r]) store.Move(to[r], from[r], count[r]);
    if (lead != 0u) store.Write(0u, leading.read(0));
    counter.write(0, n);
}

void PhotonRuns::Compact(Stream &stream) const {
    const uint32_t slots = std::min(dispatches * slotsPerDispatch + 1u, static_cast<uint32_t>(nodes.size()));
    stream << Command{[this] { MoveRuns(); }, "photon runs"} << nodeShader().dispatch(slots);
}

} // namespace orvane
