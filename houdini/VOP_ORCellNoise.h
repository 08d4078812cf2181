#pragma once
// The node of "orv:cell_noise": the renderer's cell-noise pattern, a float.

#include "VOP_ORNode.h"

class VOP_ORCellNoise : public VOP_ORNode {
public:
    VOP_ORCellNoise(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORCellNoise() override;

    std::string outputLabel(int index) const override;
    std::string outputName(int index) const override;
    void outputTypeInfo(VOP_TypeInfo &info, int index) const override;

protected:
    std::span<const orvhou::InputRow> inputRows() const override;
};
