#pragma once
// The queue reset before a pass's ray generation: thread t sets counter t
// to 0. (The pass's blocks keep their bounces' queues in their queue
// batches: Kernels/PathBlock.h.)

#include <cstdint>

namespace orvane::wavefront {

class WavefrontBuffers;

void QueueReset(const WavefrontBuffers &buffers, uint32_t t);

} // namespace orvane::wavefront
