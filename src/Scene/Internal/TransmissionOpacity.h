#pragma once
// The shadow opacity of a surface with a refracted lobe, shared by the
// standard-surface and V-Ray-style nodes. After a rough bounce, and for
// visibility rays, transmission lets light through: a thin surface by
// (1 - transmission x color), a surface bounding a medium of some depth not
// at all where the ray enters and by the medium's transmittance over the
// segment where it leaves. Camera and specular paths keep the plain opacity:
// they refract through the BSDF instead.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane::transmission_opacity {

// Plan values of a node's transmission inputs.
struct Inputs {
    Var<float> transmission;
    Var<float> metalness;
    Var<float3> color;
    // Only with a medium depth (hasDepth).
    Var<float3> scatter;
    Var<float> depth;
};

// The inputs whose upstream code the opacity evaluation needs, before the
// node adds its own opacity inputs.
ParamSet UpstreamInputs(bool transmissive, bool hasDepth);

// Opacity `out` after a medium of per-channel color `c` x weight `w`
// reached at `depth`, with scattering color `s`, over `distance` along the
// ray: the extinction that gives color c at the depth (floored at 1e-7),
// whose absorption part is raised uniformly where scattering exceeds it.
float3 MediumOpacity(float3 out, float w, float3 c, float3 s, float depth, float distance);

// Emits the steps that turn the opacity `opacity` into the shadow opacity
// and returns it clamped to [0, 1]. Without `inputs` (no transmission, or
// glossy filtering off) only the clamp is emitted.
Var<float3> Emit(PlanBuilder &plan, GlobalsRef sg, Var<float3> opacity, const Inputs *inputs, bool hasDepth);

// The same for a node whose transmission inputs carry the standard names
// ("metalness", "transmission", "transmission_color", and with a depth
// "transmission_scatter" and "transmission_depth"); read(name, T{}) returns
// the node's Var<T> of that input.
template <typename Read>
Var<float3> EmitForInputs(PlanBuilder &plan, GlobalsRef sg, Var<float3> opacity, bool transmissive, bool hasDepth,
                          Read read) {
    if (!transmissive) return Emit(plan, sg, opacity, nullptr, false);
    Inputs inputs;
    inputs.metalness = read("metalness", float{});
    inputs.transmission = read("transmission", float{});
    inputs.color = read("transmission_color", float3{});
    if (hasDepth) {
        inputs.scatter = read("transmission_scatter", float3{});
        inputs.depth = read("transmission_depth", float{});
    }
    return Emit(plan, sg, opacity, &inputs, hasDepth);
}

} // namespace orvane::transmission_opacity
