/*
 * Packs parameter values into consecutive slots and copies them to the device. Append and
 * AppendConstant grow the bytes and the slot list together, so slot i begins at byte i *
 * kSlotSize; Refresh relies on this to find each slot again. Reset starts a new block and makes
 * earlier offsets meaningless.
 */
#include "Scene/ShaderGraph/ParameterBlock.h"

#include "Internal/Logger.h"

#include <cstring>

namespace orvane {

void ParameterBlock::Reset() {
    bytes.clear();
    slots.clear();
    if (bytes.capacity() < kInitialCapacity) bytes.reserve(kInitialCapacity);
    if (slots.capacity() < kInitialCapacity / kSlotSize) slots.reserve(kInitialCapacity / kSlotSize);
}

// Clearing first leaves no stale bytes behind a value shorter than the slot. A slot without a
// source would end up all zero here, which is why Refresh skips constants: their bits exist
// nowhere else.
void ParameterBlock::Write(uint32_t offset, const Slot &slot) {
    uint8_t *dst = bytes.data() + offset;
    std::memset(dst, 0, kSlotSize);
    if (!slot.source) return;
    const NodeParam &p = *slot.source;
    switch (slot.kind) {
    case SlotKind::Int: std::memcpy(dst, &p.intValue, 4); break;
    case SlotKind::Float: std::memcpy(dst, &p.floatValue, 4); break;
    case SlotKind::Float2: std::memcpy(dst, &p.vectorValue, 8); break;
    case SlotKind::Float3:
    case SlotKind::Float4: std::memcpy(dst, &p.vectorValue, 16); break;
    case SlotKind::Constant: break;
    }
}

uint32_t ParameterBlock::Append(const NodeParam &source, SlotKind kind) {
    // The old size is the new slot's offset: the third slot taken gets 32.
    const auto offset = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + kSlotSize);
    slots.push_back(Slot{&source, kind});
    Write(offset, slots.back());
    return offset;
}

uint32_t ParameterBlock::AppendConstant(uint32_t bits) {
    const auto offset = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + kSlotSize, 0);
    slots.push_back(Slot{nullptr, SlotKind::Constant});
    std::memcpy(bytes.data() + offset, &bits, 4);
    return offset;
}

void ParameterBlock::Refresh() {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].source) Write(static_cast<uint32_t>(i * kSlotSize), slots[i]);
}

bool ParameterBlock::Upload(compute::ByteBufferView deviceBuffer, compute::Stream &stream) const {
    const size_t limit = std::min(deviceBuffer.size(), kDeviceBufferSize);
    if (bytes.size() > limit) {
        logger::error("The shader parameter block needs {} bytes, more than the {} bytes of the device parameter "
                      "buffer; the shaders cannot be prepared. Simplify the materials or turn the \"jit\" setting on.",
                      bytes.size(), limit);
        return false;
    }
    // An empty block is a success with nothing to copy.
    if (bytes.empty()) return true;
    // Waiting for the copy lets the caller change or reset the block as soon as this returns.
    stream << deviceBuffer.subview(0, bytes.size()).copy_from(bytes.data()) << compute::synchronize();
    return true;
}

} // namespace orvane
