#pragma once
// "tex_ptex": a Ptex texture, loaded as an atlas of per-face cells, looked up
// for the hit's face at its face coordinates; the colour converted,
// scaled and offset as the image texture node does and published as "out",
// "x", "y", "z" and "a" (the latter only when linked; no alpha offset).
//
// The face is the mesh primvar "ptexFaceId" of the hit triangle (one uint a
// triangle), else the triangle's index; the face coordinates blend the
// triangle's three "ptexUV" corners (float2 each) by the barycentrics, else
// they are the barycentrics themselves. The material's bindings of both
// primvars are found while the plan is built. Colour spaces: "sRGB"/"srgb"
// and "linear"/"Linear" only (".tx" textures are raw); ACEScg texels are
// taken as they are. Without a bound atlas the node gives "fallback".

#include "Scene/ShaderGraph/PrimvarAccessNode.h"

namespace orvane {

class TexPtexNode : public PrimvarAccessNode {
public:
    explicit TexPtexNode(std::string name);

    void GetTextureList(std::vector<std::string> &list) const override;
    const std::string &TypeToken() const override;
    void GetPrimvarNames(std::unordered_set<std::string> &names) const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
