#pragma once
// The view of a SurfaceClosure as a hair closure. The hair BSDF has no
// closure record of its own: the hair node stores the fibre's parameters in
// members of the ordinary closure, and the hair BSDF reads them back through
// the const form. This mapping is the one place that says which member holds
// what.

#include "Internal/Records/SurfaceClosure.h"

#include <type_traits>

namespace orvane {

// The three lobe tints of a fibre.
struct HairTints {
    compute::float3 specular;     // first reflection at the cuticle
    compute::float3 transmission; // light through the fibre
    compute::float3 secondary;    // reflection off the inner back wall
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
    HairTints Tints() const { return HairTints{c.subsurfaceColor, c.subsurfaceRadius, c.specularColor}; }

    void SetBaseColor(float3 v) const requires kWritable { c.transmissionColor = v; }
    void SetDiffuseColor(float3 v) const requires kWritable { c.baseColor = v; }
    void SetDiffuseWeight(float v) const requires kWritable { c.metalnessTransmissionSheen.x = v; }
    void SetPheomelanin(float v) const requires kWritable { c.metalnessTransmissionSheen.y = v; }
    void SetMelanin(float v) const requires kWritable { c.coat = v; }
    void SetIOR(float v) const requires kWritable { c.transmissionIOR = v; }
    void SetShift(float v) const requires kWritable { c.dispersion = v; }
    void SetRoughnessX(float v) const requires kWritable { c.extraRoughness = v; }
    void SetRoughnessY(float v) const requires kWritable { c.specularRoughness = v; }
    void SetTints(float3 specular, float3 transmission, float3 secondary) const requires kWritable {
        c.subsurfaceColor = specular;
        c.subsurfaceRadius = transmission;
        c.specularColor = secondary;
    }

private:
    Closure &c;
};

using HairClosureAccessor = BasicHairClosureAccessor<SurfaceClosure>;
using ConstHairClosureAccessor = BasicHairClosureAccessor<const SurfaceClosure>;

} // namespace orvane
