#pragma once
// Surface shading: thread t takes trace slot t (t below counter 10) when its
// tag is this kernel's, runs the shared surface step on the path (emission,
// light sampling, the closure, the first-hit AOVs, BSDF
// sampling, opacity pass-through), queues a light sample that needs a shadow
// ray on the shadow queue, and queues the path on the continuation
// queue, or finishes it in its pixel when it ends here.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;

void SurfaceShade(const StageContext &stage, uint32_t tag, uint32_t t, const KernelCamera &camera);

} // namespace orvane::wavefront
