#pragma once
// Miss shading: thread t takes trace slot t (t below counter 10) when its tag
// is 0: a path whose ray escaped gathers the lights it sees (shared miss
// step); a path that the trace stage ended gathers nothing. Both are
// finished in their pixel. FinishLivePaths ends the paths still queued when
// the bounce loop stops, so every started path is recorded exactly once.

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;

void MissShade(const StageContext &stage, uint32_t t, const KernelCamera &camera);
void FinishLivePaths(const StageContext &stage, uint32_t t, const KernelCamera &camera);

} // namespace orvane::wavefront
