#pragma once
// "ray_traced": a colour from rays traced at the shading point, one sample
// per evaluation (progressive rendering averages them), by the stored "mode":
//   0 ambient occlusion: one cosine-weighted ray around the shading normal
//     (up to 100 units); an escape gives "positive", a hit at distance t
//     lerp("negative", "positive", 1 - exp(-t "fall_off"));
//   any other value, curvature: a uniform probe of length "radius"; a hit is
//     concave, an escape casts a ray back down from the probe's end, whose
//     miss, or a hit more than 0.5 below (above) the tangent plane, is convex
//     (concave). "output_mode" 0 paints convex points "positive", 1 concave
//     ones, 2 both (convex in x, concave in y), over "negative".
// Rays are traced against the resource's structures with visibility mask
// 255, no curves, time 0; without structures every ray escapes.
//
// The random state: rng_init(fract(t + u)) + (w << 3) of the hit distance,
// the uv's u and the integrator's per-sample number w (frameIndex), hashed
// with the hit position by HashPointToSeed. Plans have no pixel index, so the
// position stands in for it: two pixels that share t, u and w get different
// states, one pixel hitting the same point in the same sample repeats it.

#include "Scene/ShaderGraph/ExecutableNode.h"

namespace orvane {

class RayTracedNode : public ExecutableNode {
public:
    explicit RayTracedNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// For c = x, y, z: seed ^= bits(c) + 2654435769 + (seed << 6) + (seed >> 2),
// wrapping.
uint32_t HashPointToSeed(uint32_t seed, float x, float y, float z);

} // namespace orvane
