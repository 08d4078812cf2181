#pragma once
// The node of "orv:aovs": wraps a surface shader and names up to eight AOVs,
// each with the colour written into it. Its output is the surface shader.

#include "VOP_ORNode.h"

class VOP_ORAOV : public VOP_ORNode {
public:
    VOP_ORAOV(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORAOV() override;

    std::string outputLabel(int index) const override;
    std::string outputName(int index) const override;
    void outputTypeInfo(VOP_TypeInfo &info, int index) const override;

protected:
    std::span<const orvhou::InputRow> inputRows() const override;
};
