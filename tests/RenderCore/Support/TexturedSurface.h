/*
 * Puts a test's own texture names into a build through the node's public list, while the shading
 * methods add nothing but constants to the plan or leave it untouched.
 */
#pragma once
// A surface root node for build tests that names a fixed list of textures and
// shades nothing; registered under "textured_test_surface".

#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/PlanBuilder.h"
#include "Internal/NodeRegistry.h"

#include <string>
#include <vector>

namespace orvane::test {

class TexturedSurface : public BSDFNode {
public:
    using BSDFNode::BSDFNode;
    static constexpr const char *kToken = "textured_test_surface";
    const std::string &TypeToken() const override {
        // Built on the first call and kept, so the returned reference stays valid after the node
        // is gone.
        static const std::string token = kToken;
        return token;
    }
    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    bool EvaluateOpacity(const NodeMap &) const override { return false; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const override {
        return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const override {
        return plan.Constant<uint>(0u);
    }
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}
    void GetTextureList(std::vector<std::string> &list) const override {
        // Appends, so names already in the list stay and duplicates are kept: {x} with textures
        // {a, a} becomes {x, a, a}.
        list.insert(list.end(), textures.begin(), textures.end());
    }
    std::vector<std::string> textures;
};

// Being inline, this is one object per program however many sources include the header; the
// factory returns a raw new node that its caller must own.
inline const node_registry::AutoRegister texturedSurfaceRegistration{
    TexturedSurface::kToken, [](const std::string &name) -> ShaderNode * { return new TexturedSurface(name); }};

} // namespace orvane::test
