#pragma once
// The view of a SurfaceClosure as a hair closure. The hair BSDF has no
// closure record of its own: the hair node stores the fibre's parameters in
// members of the ordinary closure, and the hair BSDF reads them back through
// the const form. This mapping is the one place that says which member holds
// what; the getters return copies, so a value read once does not follow
// later writes to the closure.

#include "Internal/Records/SurfaceClosure.h"

#include <type_traits>

namespace orvane {

// The tints of the three explicit lobes of a fibre, indexed by lobe as the
// hair BSDF applies them (the residual lobe is never tinted).
struct HairTints {
    compute::float3 r;   // lobe 0: reflection at the cuticle
    compute::float3 tt;  // lobe 1: transmission through the fibre
    compute::float3 trt; // lobe 2: reflection off the inner back wall

    const compute::float3 &operator[](int lobe) const { return lobe == 0 ? r : lobe == 1 ? tt : trt; }
};

template <typename Closure>
class BasicHairClosureAccessor {
    static constexpr bool kWritable = !std::is_const_v<Closure>;
    using float3 = compute::float3;

public:
    explicit BasicHairClosureAccessor(Closure &closure_) : c{closure_} {}

    float3 BaseColor() const { return c.transmissionColor; }
    float3 DiffuseColor() const { return c.baseColor; }
    float DiffuseWeight() const { return c.metalnessTransmissionSheen.x; }
    float Pheomelanin() const { return c.metalnessTransmissionSheen.y; }
    float Melanin() const { return c.coat; }
    float IOR() const { return c.transmissionIOR; }
    float Shift() const { return c.dispersion; }
    float RoughnessX() const { return c.extraRoughness; }
    float RoughnessY() const { return c.specularRoughness; }
    HairTints Tints() const { return HairTints{c.specularColor, c.subsurfaceRadius, c.subsurfaceColor}; }

    void SetBaseColor(float3 v) const requires kWritable { c.transmissionColor = v; }
    void SetDiffuseColor(float3 v) const requires kWritable { c.baseColor = v; }
    void SetDiffuseWeight(float v) const requires kWritable { c.metalnessTransmissionSheen.x = v; }
    void SetPheomelanin(float v) const requires kWritable { c.metalnessTransmissionSheen.y = v; }
    void SetMelanin(float v) const requires kWritable { c.coat = v; }
    void SetIOR(float v) const requires kWritable { c.transmissionIOR = v; }
    void SetShift(float v) const requires kWritable { c.dispersion = v; }
    void SetRoughnessX(float v) const requires kWritable { c.extraRoughness = v; }
    void SetRoughnessY(float v) const requires kWritable { c.specularRoughness = v; }
    // The node's tint inputs in its own order: the TRT lobe's first, the R
    // lobe's last (Tints() then reads them back in lobe order).
    void SetTints(float3 trt, float3 tt, float3 r) const requires kWritable {
        c.subsurfaceColor = trt;
        c.subsurfaceRadius = tt;
        c.specularColor = r;
    }

private:
    Closure &c;
};

using HairClosureAccessor = BasicHairClosureAccessor<SurfaceClosure>;
using ConstHairClosureAccessor = BasicHairClosureAccessor<const SurfaceClosure>;

} // namespace orvane
