#pragma once
// What the kernel components keep along one camera path, from one of their
// hooks to the next: the validity and learning record of a camera sample,
// the media the path is inside, a walk to learn from, the vertices a guide
// trains on. Components are const and shared by every kernel thread; such
// values belong to the path, and every integrator keeps them in the path's
// own record: the mega-kernel and the separable camera pass in the path
// state of the thread that runs the path, the wavefront in a per-path array
// beside its path records, which every stage loads and stores with the rest
// of the path, so a path's hooks meet its own state whichever thread and
// kernel run them.
//
// One slot per component kind. The volume handler's is its RayVolumeState.
// A camera model, a subsurface walker and a surface evaluator keep a record
// of a type of their own in their kind's fixed-size slot, reached only
// through a PathRecordView member of the component: constructing the view
// declares the record's size to the component, and the integrators carry
// between kernels exactly the declared bytes of each slot
// (ComponentPathLayout), so a component that keeps nothing costs nothing,
// and one that keeps something is carried by every integrator without any
// of them naming it.
//
// Slots are left undefined when a path starts; a component that keeps a
// record starts it in its first hook of the path (GenerateCameraRay,
// InKernelInitialize, VolumeHandler::Initialize).

#include "Integrator/Internal/Volume/RayVolumeState.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace orvane {

template <uint32_t kBytes>
struct alignas(16) PathStateSlot {
    static constexpr uint32_t kCapacity = kBytes;
    std::byte bytes[kBytes];
};

// Sized for the largest record of the kind: the progressive thin-lens
// camera's, the guided walk's and the guiding evaluators' three vertices.
using CameraPathState = PathStateSlot<128>;
using WalkerPathState = PathStateSlot<64>;
using EvaluatorPathState = PathStateSlot<256>;

// A component's typed access to its record in the slot of kind kBytes.
template <typename Record, uint32_t kBytes>
class PathRecordView {
    static_assert(sizeof(Record) <= kBytes && alignof(Record) <= 16, "the record must fit its kind's slot");
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>,
                  "paths carry their records between kernels by copying bytes");

public:
    // `declared`: the component's count of the slot bytes its paths carry.
    explicit PathRecordView(uint32_t &declared) noexcept {
        declared = std::max(declared, static_cast<uint32_t>(sizeof(Record)));
    }
    // Starts the path's record at its defaults.
    Record &Start(PathStateSlot<kBytes> &slot) const noexcept {
        return *::new (static_cast<void *>(slot.bytes)) Record{};
    }
    // The record the path's Start made.
    Record &Of(PathStateSlot<kBytes> &slot) const noexcept {
        return *std::launder(reinterpret_cast<Record *>(slot.bytes));
    }
    const Record &Of(const PathStateSlot<kBytes> &slot) const noexcept {
        return *std::launder(reinterpret_cast<const Record *>(slot.bytes));
    }
};

struct ComponentPathState {
    CameraPathState camera;
    WalkerPathState walker;
    EvaluatorPathState evaluator;
    RayVolumeState volume;
};

// The bytes of each slot that one compilation's paths carry between kernels,
// packed one after the other into a record of Stride() bytes.
struct ComponentPathLayout {
    uint32_t camera = 0;
    uint32_t walker = 0;
    uint32_t evaluator = 0;
    uint32_t volume = 0;

    // Whole 16-byte lines, so that records start on a line of their own.
    uint32_t Stride() const noexcept { return (camera + walker + evaluator + volume + 15u) & ~15u; }
    bool operator==(const ComponentPathLayout &) const = default;

    void Pack(const ComponentPathState &state, std::byte *record) const noexcept {
        Put(record, state.camera.bytes, camera);
        Put(record, state.walker.bytes, walker);
        Put(record, state.evaluator.bytes, evaluator);
        Put(record, &state.volume, volume);
    }
    void Unpack(const std::byte *record, ComponentPathState &state) const noexcept {
        Take(record, state.camera.bytes, camera);
        Take(record, state.walker.bytes, walker);
        Take(record, state.evaluator.bytes, evaluator);
        Take(record, &state.volume, volume);
    }

private:
    // n bytes between a slot and the packed record, whose cursor moves past them.
    static void Put(std::byte *&packed, const void *slot, uint32_t n) noexcept {
        if (n == 0u) return;
        std::memcpy(packed, slot, n);
        packed += n;
    }
    static void Take(const std::byte *&packed, void *slot, uint32_t n) noexcept {
        if (n == 0u) return;
        std::memcpy(slot, packed, n);
        packed += n;
    }
};

} // namespace orvane
