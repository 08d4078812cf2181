#pragma once
// The queue kernels between the stages: the queue reset before a pass's ray
// generation (every counter 0), and the two bounce resets after every
// bounce: the hand-over, which makes the continuation queue the next path
// queue and publishes its length in counter 0, and the counter clear, which
// empties every other queue. Thread t of each.

#include <cstdint>

namespace orvane::wavefront {

class WavefrontBuffers;

void QueueReset(const WavefrontBuffers &buffers, uint32_t t);
void HandOver(const WavefrontBuffers &buffers, uint32_t t);
void CounterClear(const WavefrontBuffers &buffers, uint32_t t);

} // namespace orvane::wavefront
