#pragma once
// Ray generation: starts the path of one pixel for the pass (camera sample,
// pixel filter, hair continuation) in the pixel's slot and queues it on the
// path queue; a converged pixel starts nothing, and a path the hair pre-pass
// already ended is finished here.

#include <orvane/compute/Vector.h>

#include "StageForward.h"

namespace orvane::wavefront {

void RayGen(const StageContext &stage, compute::uint2 pixel, compute::uint2 resolution, compute::uint4 frame,
            const KernelCamera &camera, QueueBatch &out);

} // namespace orvane::wavefront
