#pragma once
// The queue appends of one block of a stage kernel, gathered on the block's
// stack and written with one counter increment per queue when the block
// ends. Every core appends to the same few counters, which share one cache
// line: an increment per path made the stages wait on that line for most
// of their own time. Within a block the paths keep their order.

#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"

#include <array>
#include <cstdint>
#include <utility>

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
        List *list = Find(q);
        if (list == nullptr) {
            if (used == kLists || q >= kQueueCount) {
                buffers->Push(q, c, value);
                return;
            }
            list = Add(q);
            list->counter = c;
        }
        if (list->count == kCapacity) {
            // A held list is never written: past its contract the value goes
            // to the queue rather than past the list's end.
            if (list->held) {
                buffers->Push(q, c, value);
                return;
            }
            Write(*list);
        }
        list->values[list->count++] = value;
    }

    // From now on the appends to queue q stay in the batch for the block to
    // work through itself (Held), and are never written to the queue. The
    // block must append fewer than kCapacity values to it between two
    // Releases.
    void Hold(uint32_t q) noexcept {
        List *list = Find(q);
        if (list == nullptr && used < kLists && q < kQueueCount) list = Add(q);
        if (list != nullptr) list->held = true;
    }
    // The values held for queue q since its last Release, in append order.
    uint32_t HeldCount(uint32_t q) const noexcept {
        const List *list = Find(q);
        return list != nullptr && list->held ? list->count : 0u;
    }
    const uint32_t *Held(uint32_t q) const noexcept {
        const List *list = Find(q);
        return list != nullptr ? list->values.data() : nullptr;
    }
    void Release(uint32_t q) noexcept {
        if (List *list = Find(q)) list->count = 0;
    }

    // Writes every gathered append to its queue.
    void Flush() noexcept {
        for (uint32_t i = 0; i < used; ++i) Write(lists[i]);
    }

private:
    struct List {
        uint32_t queue = 0, counter = 0, count = 0;
        bool held = false;
        std::array<uint32_t, kCapacity> values;
    };

    // Every stage's append looks its list up: by the queue's number, not
    // by a search of the lists.
    const List *Find(uint32_t q) const noexcept {
        return q < kQueueCount && listOf[q] != kNoList ? &lists[listOf[q]] : nullptr;
    }
    List *Find(uint32_t q) noexcept { return const_cast<List *>(std::as_const(*this).Find(q)); }
    // The next unused list, for queue q (below kQueueCount, none yet).
    List *Add(uint32_t q) noexcept {
        listOf[q] = static_cast<uint8_t>(used);
        List *list = &lists[used++];
        list->queue = q;
        list->count = 0;
        return list;
    }

    void Write(List &list) const noexcept {
        if (list.count == 0 || list.held) return;
        const uint32_t first = buffers->Take(list.counter, list.count);
        uint32_t *queue = buffers->Queue(list.queue) + first;
        for (uint32_t i = 0; i < list.count; ++i) queue[i] = list.values[i];
        list.count = 0;
    }

    static constexpr uint8_t kNoList = 0xFFu;

    const WavefrontBuffers *buffers;
    std::array<List, kLists> lists;
    // Per queue: its list's index in `lists`, or kNoList.
    std::array<uint8_t, kQueueCount> listOf = MakeNoLists();
    uint32_t used = 0;

    static constexpr std::array<uint8_t, kQueueCount> MakeNoLists() noexcept {
        std::array<uint8_t, kQueueCount> none{};
        none.fill(kNoList);
        return none;
    }
};

} // namespace orvane::wavefront
