#pragma once
// The base of the root node of every scene light. Light samplers and the
// light importance builders ask it two things while they build: to fill the
// light's shape record (FillShape, host side, once per build) and to append
// to a plan the steps that compute the light's radiance towards a light
// query (EvaluateEmission; the plan then runs per sample).
//
// The light query record that EvaluateEmission's steps read: position the
// shading point, uv the light sample's, rayDirection (I) the direction from
// the shading point towards the light, hitDistance (t) the distance to the
// sampled point, tangent (T) the light's direction and geometricNormal (Ng)
// its up vector.

#include "Scene/Internal/LightNodes/LightShaping.h"
#include "Scene/ShaderGraph/ExecutableNode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class DeviceResource;
class ShaderDiagnostics;
struct LightShapeClosure;

class LightNode : public ExecutableNode {
public:
    explicit LightNode(std::string name);
    ~LightNode() override;

    // Writes the closure's members from the node's stored parameters and the
    // resource's name tables; runs no upstream node, so a linked input reads
    // zero. Returns the light type number.
    virtual uint32_t FillShape(LightShapeClosure &closure, const DeviceResource *resource) const = 0;

    // Runs every node linked into this one (under the label "default") and
    // appends the emission steps; returns the radiance register.
    virtual Var<float3> EvaluateEmission(PlanBuilder &plan, GlobalsRef sg, const DeviceResource *resource,
                                         const NodeMap &nodes) const = 0;

    // The radiance, when it is the intensity times a shaping of constant
    // inputs and nothing else: what the plan of EvaluateEmission computes
    // per query then (ShapedRadiance) needs no plan. Nothing by default.
    virtual std::optional<ShapedEmission> ConstantShapedEmission(const NodeMap &nodes) const;
};

// The plan of a light's radiance: root.EvaluateEmission over the graph's
// nodes, its result the radiance. Problems go to `diagnostics` (null: the
// plan's own record).
ShaderPlan BuildLightEmissionPlan(const LightNode &root, const NodeMap &nodes, const DeviceResource *resource,
                                  ShaderDiagnostics *diagnostics = nullptr);

// The query record of a light seen from `point` along the unit `direction`
// (towards the light) at `distance`, where the light's sample has surface
// coordinates `uv`; lightDir and lightUp are the light's frame.
inline ShaderGlobals MakeLightQuery(const float3 &point, const float3 &direction, float distance, const float2 &uv,
                                    const float3 &lightDir, const float3 &lightUp) noexcept {
    ShaderGlobals q{SHADER_GLOBAL_LIGHT};
    q.position = point;
    q.uv = uv;
    q.rayDirection = direction;
    q.hitDistance = distance;
    q.tangent = lightDir;
    q.geometricNormal = lightUp;
    return q;
}

} // namespace orvane
