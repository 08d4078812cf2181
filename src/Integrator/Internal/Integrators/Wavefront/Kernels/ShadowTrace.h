#pragma once
// Shadow trace: thread t takes entry t of the shadow queue (t below counter
// 8), traces the waiting light sample's shadow ray through the scene at the
// path's time (opacity and transparent shadows included, from the path's
// sampler) and records the sample's terms times the transmission in the
// path's pixel, "beauty" included.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;

void ShadowTrace(const StageContext &stage, uint32_t t, const KernelCamera &camera);

} // namespace orvane::wavefront
