#pragma once
// Where the photons of one pass land, whatever the number of threads: in
// the order of the paths (or chain steps) that leave them, as one thread
// storing them one after another would place them.
//
// A tracing kernel is a block kernel of kBlock threads a block, whose body
// is StageBlock. Dispatch d's block b owns the kBlock slots of the store
// from d x slotsPerDispatch + b x kBlock on, one for each of its threads:
// each thread follows its path and writes the photon it leaves, if any, at
// its own slot; past the block's barrier the photons close up, in thread
// order, into one run from the block's first slot. Compact, queued after the
// pass's dispatches, moves the runs together in (dispatch, block) order
// behind the pass's leading photon, if a kernel set one (the base mapper's
// zero-power marker), drops what does not fit in the store, writes every
// photon's tree node (node k: photon k) and a zero use count, and puts the
// number of photons into the counter. Afterwards the store's first n
// photons are the pass's, in path order, with nothing in between.
//
// The store, nodes, use counts and counter are bound into the kernels:
// they must outlive this and must not be replaced.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class PhotonRuns {
public:
    static constexpr uint32_t kBlock = 256;
    // The block size the tracing kernels are compiled with.
    static constexpr compute::uint3 kBlockSize{kBlock, 1u, 1u};

    // Passes of `dispatches` dispatches over slotsPerDispatch paths each
    // (each at least 1) into `store`, which holds at least dispatches x
    // slotsPerDispatch photons; the tree nodes number at most as many as
    // the store's photons.
    PhotonRuns(compute::Device &device, const PhotonStore &store, const compute::Buffer<PhotonTreeNode> &nodes,
               const compute::Buffer<uint32_t> &useCounts, const compute::Buffer<uint32_t> &counter,
               uint32_t slotsPerDispatch, uint32_t dispatches);
    PhotonRuns(const PhotonRuns &) = delete;
    PhotonRuns &operator=(const PhotonRuns &) = delete;

    // Kernel side, the body of one block of a tracing dispatch (below
    // `dispatches`): leave(slot) runs for each of the block's threads in
    // turn (the per-thread queries answer for that thread), writes the
    // thread's photon, if it leaves one, at `slot` of the store and returns
    // whether it did; the block's run is what they left, in thread order.
    template <class Leave>
    void StageBlock(compute::BlockContext &block, uint32_t dispatch, Leave &&leave) const;
    // Kernel side: the photon that goes before the pass's runs (one thread
    // of the pass sets it, or none).
    void SetLeadingPhoton(const Photon &photon) const noexcept;

    // Queues what closes a pass whose every dispatch has run: the runs
    // moved together behind the leading photon (which is then cleared),
    // the nodes and use counts, and the count.
    void Compact(compute::Stream &stream) const;

private:
    void MoveRuns() const;

    const PhotonStore &store;
    const compute::Buffer<PhotonTreeNode> &nodes;
    const compute::Buffer<uint32_t> &useCounts;
    const compute::Buffer<uint32_t> &counter;
    uint32_t slotsPerDispatch, dispatches, blocksPerDispatch;
    // Per (dispatch, block), in that order: the photons of its run.
    compute::Buffer<uint32_t> runCounts;
    compute::Buffer<Photon> leading;
    compute::Buffer<uint32_t> leadingSet;
    compute::Shader<1> nodeShader;
};

template <class Leave>
void PhotonRuns::StageBlock(compute::BlockContext &block, uint32_t dispatch, Leave &&leave) const {
    const uint32_t b = block.block_id().x;
    const uint32_t first = dispatch * slotsPerDispatch + b * kBlock;
    uint32_t *kept = block.shared<uint32_t>(kBlock);
    block.for_each_thread([&](compute::uint3 t) { kept[t.x] = leave(first + t.x) ? 1u : 0u; });
    // Past the block's barrier: its photons close up in thread order.
    uint32_t n = 0;
    for (uint32_t t = 0; t < kBlock; ++t) {
        if (kept[t] == 0u) continue;
        if (n != t) store.Move(first + n, first + t, 1u);
        n += 1u;
    }
    runCounts.write(size_t{dispatch} * blocksPerDispatch + b, n);
}

} // namespace orvane
