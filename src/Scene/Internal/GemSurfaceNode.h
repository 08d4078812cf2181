#pragma once
// "gem": a dispersive, faceted dielectric shaded by the gem BSDF. Fills the
// closure members that BSDF reads and returns BSDF_GEM, with two decisions
// per hit:
// - dispersion acts only until the path's first delta or transmission
//   bounce (later bounces would split the colors again and again);
// - the scatter color is handed over (in subsurfaceRadius) only when a
//   probe ray, continuing the incoming ray into the stone from just below
//   the entry point, finds geometry behind it: an open face with nothing
//   behind it keeps the caller's value. "transmission_depth" 0 or less turns
//   the probe off.
//
// The probe traces the top-level acceleration structures of the run's
// DeviceResource (ShadingPoint::resource) with visibility mask 255, no curve
// bases and time 0; without a resource or structures it misses.
//
// Always counts as possibly transparent on the host, although the opacity of
// every hit is (1, 1, 1).

#include "Scene/ShaderGraph/BSDFNode.h"

#include <orvane/compute/Ray.h>

#include <string>

namespace orvane {

class GemSurfaceNode : public BSDFNode {
public:
    explicit GemSurfaceNode(std::string name);

    const std::string &TypeToken() const override;
    BSDF_TYPE BSDFId() const override { return BSDF_GEM; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    bool EvaluateOpacity(const NodeMap &) const override { return true; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}

    // The probe ray of a hit: from the hit position pushed below the surface
    // (against the geometric normal), along the incoming direction.
    static compute::Ray ProbeRay(const ShaderGlobals &sg);
    // Whether the probe finds geometry in the resource's structures.
    static bool ProbeHits(const DeviceResource *resource, const compute::Ray &ray);
};

} // namespace orvane
