/*
 * Advances a small block of paths by one bounce in stages: trace them all, then media, misses and
 * surfaces kind by kind, and last the shadow rays and subsurface walks held in the batch. States
 * and tags are local to the block, and a path's tag selects the later stage that takes it.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/BounceBlock.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/MissShade.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/ShadowTrace.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/SubsurfaceWalk.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/SurfaceShade.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/TraceToSurface.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/VolumeTraverse.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

namespace orvane::wavefront {

namespace {

class BlockStates {
public:
    BlockStates() noexcept {}
    // A copy would duplicate the raw bytes of live objects, and both destructors would then run on
    // them.
    BlockStates(const BlockStates &) = delete;
    BlockStates &operator=(const BlockStates &) = delete;
    ~BlockStates() {
        for (uint32_t i = 0; i < loaded; ++i) (*this)[i].~PathState();
    }
    // Loads path p's state into entry i, the next unset entry.
    void Load(const StageContext &stage, uint32_t i, uint32_t p) {
        ::new (static_cast<void *>(&slots[i])) orvane::PathState(LoadPath(stage, p));
        // Counted only once construction has succeeded, so a throwing load leaves nothing to
        // destroy. Loading entry 3 first would set the count to 4 and destroy three entries never
        // built.
        loaded = i + 1u;
    }
    orvane::PathState &operator[](uint32_t i) noexcept {
        // The object lives in byte storage through placement new, hence the launder; valid only
        // for loaded entries.
        return *std::launder(reinterpret_cast<orvane::PathState *>(&slots[i]));
    }

private:
    struct alignas(orvane::PathState) Slot {
        std::byte bytes[sizeof(orvane::PathState)];
    };
    std::array<Slot, kBounceBlockPaths> slots;
    uint32_t loaded = 0;
};

} // namespace

void RunBounceBlock(const StageContext &stage, const uint32_t *paths, uint32_t n, const KernelCamera &camera,
                    QueueBatch &out) {
    // Paths beyond the block's capacity are not processed, so the caller has to split longer
    // lists.
    n = std::min(n, kBounceBlockPaths);
    // The block's path states, built in place from the records (left
    // unset beyond the block's n paths, never cleared as a whole).
    BlockStates states;
    std::array<uint32_t, kBounceBlockPaths> tags;
    for (uint32_t i = 0; i < n; ++i) {
        PrefetchPath(stage, paths, n, i);
        states.Load(stage, i, paths[i]);
        tags[i] = TraceToSurface(stage, states[i], paths[i], camera);
    }
    // Media go first because VolumeTraverse returns a new tag, which can send the path on to the
    // miss or surface stage below.
    if (stage.mediaStage)
        for (uint32_t i = 0; i < n; ++i)
            if (tags[i] == kMediumTag) tags[i] = VolumeTraverse(stage, states[i], paths[i], camera, out);
    for (uint32_t i = 0; i < n; ++i)
        if (tags[i] == kMissTag) MissShade(stage, states[i], camera);
    // Surface tags are the kind plus one: kind 0 takes tag 1, kind 2 takes tag 3.
    for (uint32_t k = 0; k < kSurfaceKinds; ++k)
        if (stage.kinds.Enabled(k))
            for (uint32_t i = 0; i < n; ++i)
                if (tags[i] == k + 1u) SurfaceShade(stage, states[i], paths[i], camera, out);
    const uint32_t *shadows = out.Held(kShadowQueue);
    for (uint32_t i = 0, count = out.HeldCount(kShadowQueue); i < count; ++i)
        TraceShadowOf(stage, shadows[i], camera);
    // Released only after the loop, which reads the entries through the pointer from Held.
    out.Release(kShadowQueue);
    if (stage.walkStage) {
        const uint32_t *walks = out.Held(kSubsurfaceQueue);
        for (uint32_t i = 0, count = out.HeldCount(kSubsurfaceQueue); i < count; ++i)
            WalkSubsurfaceOf(stage, walks[i], camera, out);
        out.Release(kSubsurfaceQueue);
    }
}

} // namespace orvane::wavefront
