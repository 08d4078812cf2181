#pragma once
// The queue appends of one block of a stage kernel, gathered on the block's
// stack and written with one counter increment per queue when the block
// ends. Every core appends to the same few counters, which share one cache
// line: an increment per path made the stages wait on that line for most
// of their own time. Within a block the paths keep their order.

#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

#include <array>
#include <cstdint>

namespace orvane::wavefront {

class QueueBatch {
public:
    // Appends gathered per queue before they are written out; a stage
    // block holds at most this many threads, so a full list is rare.
    static constexpr uint32_t kCapacity = 256;
    // Queues a stage may append to (continuation, shadow, subsurface and
    // path queues).
    static constexpr uint32_t kLists = 4;

    explicit QueueBatch(const WavefrontBuffers &b) noexcept : buffers{&b} {}
    QueueBatch(const QueueBatch &) = delete;
    QueueBatch &operator=(const QueueBatch &) = delete;
    ~QueueBatch() { Flush(); }

    // Appends `value` to queue q counted by counter c.
    void Push(uint32_t q, uint32_t c, uint32_t value) noexcept {
        List *list = nullptr;
        for (uint32_t i = 0; i < used && list == nullptr; ++i)
            if (lists[i].queue == q) list = &lists[i];
        if (list == nullptr) {
            if (used == kLists) {
                buffers->Push(q, c, value);
                return;
            }
            list = &lists[used++];
            list->queue = q;
            list->counter = c;
            list->count = 0;
        }
        if (list->count == kCapacity) Write(*list);
        list->values[list->count++] = value;
    }

    // Writes every gathered append to its queue.
    void Flush() noexcept {
        for (uint32_t i = 0; i < used; ++i) Write(lists[i]);
    }

private:
    struct List {
        uint32_t queue = 0, counter = 0, count = 0;
        std::array<uint32_t, kCapacity> values;
    };

    void Write(List &list) const noexcept {
        if (list.count == 0) return;
        const uint32_t first = buffers->Take(list.counter, list.count);
        uint32_t *queue = buffers->Queue(list.queue) + first;
        for (uint32_t i = 0; i < list.count; ++i) queue[i] = list.values[i];
        list.count = 0;
    }

    const WavefrontBuffers *buffers;
    std::array<List, kLists> lists;
    uint32_t used = 0;
};

} // namespace orvane::wavefront
