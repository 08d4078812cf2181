#pragma once
// The shader parameter block: 16-byte slots that nodes take while plans are
// built and that plans read at run time from the device parameter buffer.
// Each slot remembers where its value came from, so that new parameter values
// can be written into the same slots (Refresh) and uploaded again without
// building new plans.
//
// Slot layout: the slot starts at the block's size when it is taken, is zero
// filled and receives the value bytes at its start: an int or float 4 bytes,
// a float2 8 bytes, a float3 or float4 16 bytes (x, y, z, w of the vector).

#include "Scene/ShaderGraph/NodeParam.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class ParameterBlock {
public:
    static constexpr size_t kSlotSize = 16;
    static constexpr size_t kInitialCapacity = 16384;
    // The size of the device parameter buffer that every render core owns.
    static constexpr size_t kDeviceBufferSize = 4u << 20;

    // How a slot's bytes are taken from its source parameter.
    enum class SlotKind : uint8_t { Int, Float, Float2, Float3, Float4, Constant };

    // Size 0; the capacity becomes at least kInitialCapacity and never shrinks.
    void Reset();

    // Takes a slot for the member of `source` that `kind` names and returns
    // its byte offset. `source` must stay alive (and keep its address) for
    // as long as Refresh may be called: it is an input of a graph node.
    uint32_t Append(const NodeParam &source, SlotKind kind);
    // Takes a slot for 4 bytes known while building (a plan constant that
    // must not be baked into the plan).
    uint32_t AppendConstant(uint32_t bits);

    // Writes the current values of every slot's source into the block.
    void Refresh();

    const std::vector<uint8_t> &Data() const { return bytes; }
    size_t Size() const { return bytes.size(); }
    size_t Capacity() const { return bytes.capacity(); }

    // Copies the block to the start of the device buffer on the stream and
    // waits for it. Fails with a logged error, writing nothing, when the block
    // is larger than the buffer or than kDeviceBufferSize.
    bool Upload(compute::ByteBufferView deviceBuffer, compute::Stream &stream) const;

private:
    struct Slot {
        const NodeParam *source; // null for constants
        SlotKind kind;
    };
    void Write(uint32_t offset, const Slot &slot);

    std::vector<uint8_t> bytes;
    std::vector<Slot> slots; // one per 16 bytes of `bytes`
};

} // namespace orvane
