#pragma once
// One bounce of a group of live paths, stage after stage: the group is
// loaded and runs the trace-to-surface stage, then the volume traverse
// (scenes with media), miss shading and each surface kernel on the paths the
// trace stage tagged for them, then the shadow rays and subsurface walks its
// surface steps left, and hands the paths that go on to the continuation
// queue. The group keeps its paths' states between the trace and the
// shading stages (they are loaded once and stored once a bounce), and the
// records the later stages read are still in the core's cache.
//
// The shadow and subsurface appends of the group stay in its queue batch
// (QueueBatch::Hold) and are worked through by the group itself.

#include <cstdint>

#include "StageForward.h"

namespace orvane::wavefront {

// The most paths a bounce group holds.
inline constexpr uint32_t kBounceBlockPaths = 32;

// The n paths (at most kBounceBlockPaths) in slots `paths`. `out` holds the
// shadow and subsurface queues; the paths that go on are appended to the
// continuation queue.
void RunBounceBlock(const StageContext &stage, const uint32_t *paths, uint32_t n, const KernelCamera &camera,
                    QueueBatch &out);

} // namespace orvane::wavefront
