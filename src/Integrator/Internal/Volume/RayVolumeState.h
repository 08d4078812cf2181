#pragma once
// The volumes a ray is inside: up to four volume identifiers (the index of a
// volume's record in the volume-instance buffer) with their kind, and a
// 32-bit mask with bit (identifier mod 32) set for each of them. The medium
// walk enters and leaves volumes at their boundaries; the boundary queries
// test membership through the mask, which two identifiers equal mod 32
// share (a possibly over-inclusive, constant-time test).
//
// A kernel record, one per path (the wavefront integrator keeps one per path
// in a buffer): the byte layout is fixed. Slots at or above instanceCount
// hold stale values that nothing reads; the listed identifiers are distinct.

#include <cstdint>

namespace orvane {

// Kinds of a listed volume.
inline constexpr uint32_t kBoxVolume = 0u;
inline constexpr uint32_t kMeshBoundedVolume = 1u;

struct RayVolumeState {
    static constexpr uint32_t kCapacity = 4;

    uint32_t instances[kCapacity];
    uint32_t types[kCapacity];
    uint32_t instanceCount;
    uint32_t mask;

    // The mask bit that stands for a volume identifier.
    static constexpr uint32_t Bit(uint32_t instance) noexcept { return 1u << (instance % 32u); }
    // Some listed volume shares the identifier's bit.
    constexpr bool Entered(uint32_t instance) const noexcept { return (mask & Bit(instance)) != 0u; }
    // The volume itself is listed.
    constexpr bool Lists(uint32_t instance) const noexcept {
        for (uint32_t k = 0; k < instanceCount && k < kCapacity; ++k)
            if (instances[k] == instance) return true;
        return false;
    }

    // Lists a volume the ray has entered. A volume already listed keeps its
    // kind; with four listed the fifth is ignored, so that every write stays
    // inside the record (the walk passes over such a volume instead, see
    // VolumeHandler::TraversePath).
    constexpr void EnterVolume(uint32_t instance, uint32_t type) noexcept {
        bool found = false;
        for (uint32_t k = 0; k < instanceCount && k < kCapacity; ++k)
            if (instances[k] == instance) {
                found = true;
                break;
            }
        if (!found && instanceCount < kCapacity) {
            instances[instanceCount] = instance;
            types[instanceCount] = type;
            instanceCount = instanceCount + 1u;
        }
        UpdateMask();
    }

    // Removes a volume the ray has left; the last entry fills its slot, so
    // the order of the others is not kept. An unlisted volume changes
    // nothing.
    constexpr void ExitVolume(uint32_t instance) noexcept {
        for (uint32_t k = 0; k < instanceCount && k < kCapacity; ++k)
            if (instances[k] == instance) {
                const uint32_t last = instanceCount - 1u;
                instances[k] = instances[last];
                types[k] = types[last];
                instanceCount = last;
                break;
            }
        UpdateMask();
    }

    constexpr void UpdateMask() noexcept {
        mask = 0u;
        for (uint32_t k = 0; k < instanceCount && k < kCapacity; ++k) mask |= Bit(instances[k]);
    }
};
static_assert(sizeof(RayVolumeState) == 40 && alignof(RayVolumeState) == 4);

} // namespace orvane
