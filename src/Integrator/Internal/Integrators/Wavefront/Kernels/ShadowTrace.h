#pragma once
// Shadow trace: thread t takes entry t of the shadow queue (t below counter
// 8), traces the waiting light sample's shadow ray through the scene at the
// path's time (opacity and transparent shadows included, from the path's
// sampler) and adds the sample's terms times the transmission to the path's
// radiance, as the mega-kernel's surface step does at once: the walker and
// the evaluator learn from what arrives, and a path that ended at the hit
// is finished here, with all of its light.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;

void ShadowTrace(const StageContext &stage, uint32_t t, const KernelCamera &camera);

} // namespace orvane::wavefront
