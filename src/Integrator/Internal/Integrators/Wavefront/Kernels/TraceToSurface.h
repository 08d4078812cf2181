#pragma once
// Trace to surface: thread t takes path t of the path queue (t below counter
// 0), finds its next surface event with the shared tracing step (media and a
// pending subsurface exit included), and gives it one trace slot tagged with
// what comes next: 0 for a miss or a path that ended, 1 + kind for a surface
// hit. Volume scatters that continue the path are traced on at once.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;

// The surface kind of every hit; the shared surface step serves every BSDF.
inline constexpr uint32_t kSurfaceTag = 1;

void TraceToSurface(const StageContext &stage, uint32_t t, const KernelCamera &camera);

} // namespace orvane::wavefront
