#pragma once
// The node of "orv:ray_traced": the renderer's ambient-occlusion and
// curvature pattern, a float.

#include "VOP_ORNode.h"

class VOP_ORRayTraced : public VOP_ORNode {
public:
    VOP_ORRayTraced(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORRayTraced() override;

    std::string outputLabel(int index) const override;
    std::string outputName(int index) const override;
    void outputTypeInfo(VOP_TypeInfo &info, int index) const override;

protected:
    std::span<const orvhou::InputRow> inputRows() const override;
};
