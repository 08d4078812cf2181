/*
 * Drives a block's paths from the held path queue to their end. Each round takes the slots held
 * for the next bounce into a local array and feeds them to RunBounceBlock in groups, which append
 * the survivors to the held continuation queue. HoldBlockQueues must come before ray generation: a
 * queue that is not held counts as empty here, and its paths would not run.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathBlock.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/BounceBlock.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"

#include <algorithm>
#include <array>

namespace orvane::wavefront {

static_assert(kPathBlockPixels < QueueBatch::kCapacity, "a block's held queues must hold all of its paths");

namespace {

// The held list of queue q, moved to `paths`: its length.
uint32_t TakeHeld(QueueBatch &out, uint32_t q, std::array<uint32_t, kPathBlockPixels> &paths) {
    const uint32_t n = std::min<uint32_t>(out.HeldCount(q), kPathBlockPixels);
    std::copy_n(out.Held(q), n, paths.begin());
    // Emptied before the next bounce starts, because its groups append to the same list; the copy
    // in `paths` stays valid meanwhile.
    out.Release(q);
    return n;
}

} // namespace

void HoldBlockQueues(QueueBatch &out) noexcept {
    out.Hold(kPathQueue);
    out.Hold(kContinuationQueue);
    out.Hold(kShadowQueue);
    out.Hold(kSubsurfaceQueue);
}

uint32_t RunPathBlock(const StageContext &stage, QueueBatch &out, const KernelCamera &camera, uint32_t cap) {
    std::array<uint32_t, kPathBlockPixels> live;
    uint32_t n = TakeHeld(out, kPathQueue, live), bounce = 0;
    for (; n > 0u && bounce < cap; ++bounce) {
        // 50 live paths run as a group of 32 and one of 18.
        for (uint32_t first = 0; first < n; first += kBounceBlockPaths)
            RunBounceBlock(stage, live.data() + first, std::min(kBounceBlockPaths, n - first), camera, out);
        n = TakeHeld(out, kContinuationQueue, live);
    }
    // Only the cap leaves paths here; when they all ended by themselves n is 0.
    for (uint32_t i = 0; i < n; ++i) {
        orvane::PathState state = LoadPath(stage, live[i]);
        FinishPath(*stage.path, state, camera);
    }
    return bounce;
}

} // namespace orvane::wavefront
