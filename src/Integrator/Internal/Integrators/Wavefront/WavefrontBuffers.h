#pragma once
// The memory through which the wavefront stages hand paths to each other:
// one path record per path slot (the slot of a path is its pixel index),
// the records only some scenes need, the kernel components' per-path
// records packed beside them (only the bytes the components declare), the
// pass's frame, the index queues and their counters. Reallocated on every
// resize.
//
// Queues (numbers kept, unused ones absent):
//   0  path queue: live paths of the bounce (counter 0, read back by the host)
//   1  continuation queue: paths going on to the next bounce (counter 1)
//   2  trace-slot queue: path per trace slot (counter 10), tags in 11
//   3  classified surface hits (counter 2) and
//   8  classified misses and paths at their limits (counter 7): written
//      only by hit classification, which no pass dispatches
//   9  shadow queue: paths whose light sample waits for its shadow ray
//      (counter 8); the sample lies in the path's shadow payload
//   10 subsurface queue: paths whose BSDF sample entered a subsurface
//      medium, to be walked (counter 9); the medium lies in the path's
//      subsurface medium record
//   (the bounce kernel's blocks keep their appends to 9 and 10 and work
//   through them themselves: Kernels/BounceBlock.h)
//   11 slot tags parallel to queue 2 (see the tags below)

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathState.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceMedium.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Buffer.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::wavefront {

inline constexpr uint32_t kQueueCount = 12;
inline constexpr uint32_t kCounterCount = 11;

inline constexpr uint32_t kPathQueue = 0, kContinuationQueue = 1, kTraceSlotQueue = 2, kSurfaceHitQueue = 3,
                          kEndedQueue = 8, kShadowQueue = 9, kSubsurfaceQueue = 10, kSlotTags = 11;
inline constexpr uint32_t kPathCounter = 0, kContinuationCounter = 1, kSurfaceHitCounter = 2, kEndedCounter = 7,
                          kShadowCounter = 8, kSubsurfaceCounter = 9, kTraceSlotCounter = 10;

// Slot tags: 0 a miss (or a path that ended while traced), 1 + k a surface
// hit for surface kernel k, kMediumTag a slot whose segment still has to be
// walked through the scene's media, kConsumedTag a slot whose path the
// media stage already continued or ended.
inline constexpr uint32_t kMissTag = 0, kMediumTag = 5, kConsumedTag = 255;

// The per-path records beyond the path record that a compilation needs.
struct RecordSet {
    bool subsurfaceMedia = false; // the subsurface stage's media
    bool lobes = false;           // the lobe records of the lobe-limited weights
    bool shading = false;         // the shading record carried between hits (scenes with media)
    bool splats = false;          // the splats along the camera ray (scenes with splat objects)
    // Bytes of each path's packed component record (ComponentPathLayout).
    uint32_t componentStride = 0;
    bool operator==(const RecordSet &) const = default;
};

class WavefrontBuffers {
public:
    // (Re)creates every buffer for `count` path slots, with the records of
    // `set`.
    void Allocate(uint32_t count, const RecordSet &set = {});

    uint32_t PathCount() const noexcept { return pathCount; }
    const RecordSet &Records() const noexcept { return records; }
    bool HasSubsurface() const noexcept { return !media.empty(); }
    bool HasLobes() const noexcept { return !lobes.empty(); }
    bool HasShading() const noexcept { return !shading.empty(); }
    bool HasSplats() const noexcept { return !splats.empty(); }
    // Path p's packed component record lies at p * the stride; null when the
    // components keep nothing per path.
    std::byte *ComponentStates() const noexcept { return components.empty() ? nullptr : components.data(); }
    uint32_t ComponentStride() const noexcept { return records.componentStride; }
    PathState *Paths() const noexcept { return pathStates.data(); }
    LobeRecords *Lobes() const noexcept { return lobes.data(); }
    ShaderGlobals *Shading() const noexcept { return shading.data(); }
    // Per path: the splat radiance along its camera ray (xyz) and the
    // distance the splats lie at (w), until the path records or hides it.
    compute::float4 *Splats() const noexcept { return splats.data(); }
    // Per path: its subsurface profile, once it has been activated.
    SubsurfaceProfile *Profiles() const noexcept { return profiles.data(); }
    // The pass's frame (pass index, seed pair, target), the same for every
    // path: written by the host before ray generation.
    void SetFrame(const compute::uint4 &f) noexcept { frame = f; }
    const compute::uint4 &Frame() const noexcept { return frame; }
    uint32_t *Queue(uint32_t q) const noexcept { return queues[q].data(); }
    uint32_t *Counters() const noexcept { return counterSlots; }
    ShadowPayload *ShadowPayloads() const noexcept { return shadowPayloads.data(); }
    SubsurfaceMedium *Media() const noexcept { return media.data(); }
    // Per path: 1 while the path's hit is the exit of a subsurface walk,
    // which the next bounce shades without tracing.
    uint8_t *ExitPending() const noexcept { return exitPending.data(); }
    // Per path: 1 while the path goes on from an opacity pass-through, which
    // is no bounce; and the bounces the path has been traced for.
    uint8_t *PassingThrough() const noexcept { return passingThrough.data(); }
    uint32_t *Bounces() const noexcept { return bounces.data(); }
    // Kernel side: the next slot of the queue counted by counter c.
    uint32_t Take(uint32_t c) const noexcept { return compute::AtomicRef<uint32_t>{counterSlots[c]}.fetch_add(1u); }
    // Kernel side: the first of n consecutive slots of that queue.
    uint32_t Take(uint32_t c, uint32_t n) const noexcept {
        return compute::AtomicRef<uint32_t>{counterSlots[c]}.fetch_add(n);
    }
    // Kernel side: appends `value` to queue q counted by counter c.
    void Push(uint32_t q, uint32_t c, uint32_t value) const noexcept { queues[q].data()[Take(c)] = value; }

private:
    // Kernels write the records through the const buffers they share.
    mutable std::vector<PathState> pathStates;
    mutable std::vector<ShadowPayload> shadowPayloads;
    mutable std::vector<SubsurfaceMedium> media;
    mutable std::vector<LobeRecords> lobes;
    mutable std::vector<ShaderGlobals> shading;
    mutable std::vector<compute::float4> splats;
    mutable std::vector<std::byte> components;
    mutable std::vector<SubsurfaceProfile> profiles;
    mutable std::vector<uint8_t> exitPending;
    mutable std::vector<uint8_t> passingThrough;
    mutable std::vector<uint32_t> bounces;
    std::array<compute::Buffer<uint32_t>, kQueueCount> queues;
    compute::Buffer<uint32_t> counters;
    // counters.data(), kept when they are allocated: every append of every
    // stage takes its slot through it, with no test of whether the buffer
    // holds memory (in which a profile-optimised g++ 12 saw an atomic add
    // on no memory).
    uint32_t *counterSlots = nullptr;
    uint32_t pathCount = 0;
    RecordSet records;
    compute::uint4 frame{0u};
};

} // namespace orvane::wavefront
