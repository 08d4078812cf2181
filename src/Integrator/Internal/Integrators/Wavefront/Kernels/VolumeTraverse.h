#pragma once
// Volume traverse, in scenes with media: thread t takes trace slot t (t
// below counter 10) when the trace stage left it to this stage, and traces
// the path's segment through the scene walking its media (their emission,
// light sampled at a scatter point) with the shared tracing step. A path
// that passes through gets its slot tagged for the miss stage or for the
// surface kernel of its hit; one that scatters is continued from the
// scatter point on the continuation queue, or finished in its pixel at its
// bounce limits, and its slot is marked consumed for the later stages.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;
class QueueBatch;

void VolumeTraverse(const StageContext &stage, uint32_t t, const KernelCamera &camera, QueueBatch &out);

} // namespace orvane::wavefront
