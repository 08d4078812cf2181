#pragma once
// The closures of the materials whose closure plan fills one closure for
// every hit but the two members it copies from the shading record
// (ShaderPlan::FillsFrameOnlyClosure: a lambert with unlinked inputs): each
// filled once from the parameter block, then copied at every hit with the
// hit's shading normal and facing, the same floats the plan would give a
// fresh closure. Baked when the handler builds its plans and again when it
// refreshes its parameters; read by any number of kernel threads in between.
//
// Host side: Bake, AnyBaked. Kernel side: Fill.

#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Scene/ShaderGraph/MaterialInstance.h"

#include <orvane/compute/Vector.h>

#include <cstdint>
#include <vector>

namespace orvane {

class DeviceResource;

class BakedClosures {
public:
    // Fills the closure of every material of `plans` whose plan allows it,
    // reading the host parameter block of `resource` (which holds the
    // values the device block is uploaded from).
    void Bake(const std::vector<SurfacePlans> &plans, const DeviceResource *resource);

    // The closure of a baked material for the hit of `sg` into `closure` and
    // its BSDF type into `bsdfType`: the plan's for a fresh closure (as the
    // kernels hand one to a plan, weight 1). False, touching nothing, for a
    // material that is not baked. A table of one material serves every
    // index, as the handler's plans do.
    bool Fill(uint32_t materialIndex, const ShaderGlobals &sg, SurfaceClosure &closure, uint32_t &bsdfType) const {
        const SurfaceClosure *baked = Find(materialIndex, bsdfType);
        if (baked == nullptr) return false;
        closure = *baked;
        Place(sg, closure);
        return true;
    }
    // Fill in two halves, for a kernel that copies the closure straight into
    // its own record rather than over a cleared one: the baked closure of a
    // material (null, touching nothing, for one that is not baked) with its
    // BSDF type, and the two members a copy of it takes from the hit.
    const SurfaceClosure *Find(uint32_t materialIndex, uint32_t &bsdfType) const {
        const uint32_t i = entries.size() == 1u ? 0u : materialIndex;
        if (i >= entries.size() || !entries[i].baked) return nullptr;
        bsdfType = entries[i].bsdfType;
        return &entries[i].closure;
    }
    static void Place(const ShaderGlobals &sg, SurfaceClosure &closure) noexcept {
        closure.backFacing = sg.backFacing;
        closure.normal = sg.normal;
    }
    // Some material is baked.
    bool AnyBaked() const noexcept { return anyBaked; }

private:
    struct Entry {
        SurfaceClosure closure{};
        uint32_t bsdfType = 0;
        bool baked = false;
    };
    std::vector<Entry> entries;
    bool anyBaked = false;
};

} // namespace orvane
