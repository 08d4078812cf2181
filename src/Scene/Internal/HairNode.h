#pragma once
// "hair": hair and fur fibres for the hair BSDF. Color comes from melanin
// and pheomelanin concentrations; the melanin varies at random between hit
// objects ("melanin_randomness", keyed by ShaderGlobals::idHash so that a
// strand keeps its color from sample to sample); three lobe tints and an
// optional diffuse part complete it. The values go into the surface closure
// through HairClosureAccessor.
//
// FillClosure gives BSDF_HAIR, except while the glossy filter is on (decided
// when the plan is built) and the path has made a rough bounce: then it gives
// the standard surface with the closure's base color blended from the hair
// color towards the diffuse color, a cheap stand-in for indirect light.
// Hair is always opaque.

#include "Scene/ShaderGraph/BSDFNode.h"

#include <string>

namespace orvane {

class HairNode : public BSDFNode {
public:
    explicit HairNode(std::string name);

    const std::string &TypeToken() const override;
    BSDF_TYPE BSDFId() const override { return BSDF_HAIR; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    bool EvaluateOpacity(const NodeMap &) const override { return false; }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}

    // The melanin of a hit object: `melanin` varied by up to +-`randomness`
    // of itself by a random number drawn from the object's id hash, clamped
    // to [0, 1].
    static float RandomizedMelanin(float melanin, float randomness, uint idHash);
};

} // namespace orvane
