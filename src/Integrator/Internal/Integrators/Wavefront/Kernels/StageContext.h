#pragma once
// What every wavefront stage kernel reads besides its thread index: the
// path steps' context (components and host decisions, frozen when the
// integrator compiled), the path buffers and queues, and the convergence
// mask (null unless adaptive sampling is on). Built once per compilation
// and shared by all stages.

#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"

#include <orvane/compute/Buffer.h>

#include <memory>

namespace orvane::wavefront {

struct StageContext {
    std::shared_ptr<const PathContext> path;
    WavefrontBuffers *buffers = nullptr;
    const compute::Buffer<int32_t> *convergenceMask = nullptr;
};

} // namespace orvane::wavefront
