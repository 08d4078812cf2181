#pragma once
// The paths of one block of pixels through a whole pass: once ray generation
// has started the block's paths, bounce after bounce (Kernels/BounceBlock.h) over
// the paths the last bounce continued, until every path has ended. The
// block's queues (path, continuation, shadow, subsurface) stay in its queue
// batch, so a pass is one dispatch whose blocks, like the mega-kernel's,
// wait for nothing but their own paths, and a block's records stay in its
// core's cache while it works on them.

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

// Most pixels in a block: its queues must hold every path of the block.
inline constexpr uint32_t kPathBlockPixels = 64;

// Makes `out` hold the block's queues; ray generation then appends the
// block's paths to its path queue.
void HoldBlockQueues(QueueBatch &out) noexcept;

// Runs the paths held on the path queue of `out` (at most
// kPathBlockPixels) until they end and returns the bounces the block ran.
// After `cap` bounces the paths still going are recorded as they stand.
uint32_t RunPathBlock(const StageContext &stage, QueueBatch &out, const KernelCamera &camera, uint32_t cap);

} // namespace orvane::wavefront
