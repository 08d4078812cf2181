#pragma once
// One bounce of one block of live paths, stage after stage: the block loads
// its paths of the path queue and runs the trace-to-surface stage on them,
// then the volume traverse (scenes with media), miss shading and each
// surface kernel on the paths the trace stage tagged for them, then the
// shadow rays and subsurface walks their surface steps left, and hands the
// paths that go on to the continuation queue. The block keeps its paths'
// states between the trace and the shading stages (they are loaded once and
// stored once a bounce), the records the later stages read are still in the
// core's cache, and a bounce is one dispatch whose blocks wait for nothing
// but their own stages.
//
// The shadow and subsurface appends of the block stay in its queue batch
// (QueueBatch::Hold) and are worked through by the block itself.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;
class QueueBatch;

// The most paths a block runs.
inline constexpr uint32_t kBounceBlockPaths = 32;

// The entries [first, last) of the path queue (at most kBounceBlockPaths),
// which are their trace slots. `out` holds the shadow and subsurface queues.
void RunBounceBlock(const StageContext &stage, uint32_t first, uint32_t last, const KernelCamera &camera,
                    QueueBatch &out);

} // namespace orvane::wavefront
