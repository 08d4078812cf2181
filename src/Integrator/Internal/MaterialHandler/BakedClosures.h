#pragma once
// The closures of the materials whose closure plan fills one closure for
// every hit but the two members it copies from the shading record
// (ShaderPlan::FillsFrameOnlyClosure: a lambert with unlinked inputs): each
// filled once from the parameter block, then copied at every hit with the
// hit's shading normal and facing, the same floats the plan would give a
// fresh closure. Baked when the handler builds its plans and again when it
// refreshes its parameters; read by any number of kernel threads in between.
// Where the material's BSDF can transform the closure ahead of any hit
// (BSDF::TransformClosureAhead: a lambert's transform reads nothing of the
// hit), the bake keeps that transformed closure too, for a kernel that would
// otherwise run the transform at every hit.
//
// Host side: Bake, AnyBaked. Kernel side: Fill, or Find and BakedClosure::For.

#include "Integrator/Internal/BSDF/ClosureTransform.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Scene/ShaderGraph/MaterialInstance.h"

#include <orvane/compute/Vector.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class DeviceResource;
template <typename T>
class Polymorphic;
namespace bsdf {
class BSDF;
}

// One material's baked closure.
struct BakedClosure {
    SurfaceClosure closure{};     // as the plan fills it, for any hit
    SurfaceClosure transformed{}; // closure after transformedBy->TransformClosureAhead
    const bsdf::BSDF *transformedBy = nullptr; // null: not transformed ahead
    uint32_t bsdfType = 0;
    bool baked = false;

    // The closure to copy for a hit of `sg` whose BSDF is `bsdf`: the
    // transformed one, with `isTransformed` true, where `bsdf` transformed it
    // and the hit's view cosine is a number (so that its transform would give
    // those floats); the plan's otherwise, for the caller to transform.
    const SurfaceClosure &For(const bsdf::BSDF *bsdf, const ShaderGlobals &sg, bool &isTransformed) const noexcept {
        isTransformed = bsdf != nullptr && bsdf == transformedBy &&
                        !std::isnan(bsdf::LayerCosine(sg.rayDirection, sg.normal));
        return isTransformed ? transformed : closure;
    }
};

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
        const BakedClosure *baked = Find(materialIndex);
        if (baked == nullptr) return false;
        bsdfType = baked->bsdfType;
        closure = baked->closure;
        Place(sg, closure);
        return true;
    }
    // Fill in two halves, for a kernel that copies the closure straight into
    // its own record rather than over a cleared one: the baked closure of a
    // material (null for one that is not baked), and the two members a copy
    // of it takes from the hit.
    const BakedClosure *Find(uint32_t materialIndex) const {
        const uint32_t i = entries.size() == 1u ? 0u : materialIndex;
        return i < entries.size() && entries[i].baked ? &entries[i] : nullptr;
    }
    static void Place(const ShaderGlobals &sg, SurfaceClosure &closure) noexcept {
        closure.backFacing = sg.backFacing;
        closure.normal = sg.normal;
    }
    // Some material is baked.
    bool AnyBaked() const noexcept { return anyBaked; }

private:
    std::vector<BakedClosure> entries;
    // The BSDF table the closures were transformed with, held so that its
    // objects (which BakedClosure::For tells apart by address) outlive them.
    std::shared_ptr<const Polymorphic<bsdf::BSDF>> bsdfTable;
    bool anyBaked = false;
};

} // namespace orvane
