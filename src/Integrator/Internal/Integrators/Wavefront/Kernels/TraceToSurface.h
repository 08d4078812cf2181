#pragma once
// Trace to surface: thread t takes path t of the path queue (t below counter
// 0) and gives it trace slot t, tagged with what comes next: 0 for a miss or
// a path that ended, 1 + k for a surface hit that surface kernel k shades
// (by the BSDF of its material). The segment is traced with the shared
// tracing step; a path inside a transmissive interior is walked to its exit
// here. In a scene with media the slot is tagged for the volume stage
// instead, which traces the segment through them. A path that comes back
// from the subsurface stage is not traced: its hit is the walk's exit. A
// path past its bounce bound is ended instead (tag 0).

#include <cstdint>

namespace orvane {
struct KernelCamera;
}

namespace orvane::wavefront {

struct StageContext;

void TraceToSurface(const StageContext &stage, uint32_t t, const KernelCamera &camera);

} // namespace orvane::wavefront
