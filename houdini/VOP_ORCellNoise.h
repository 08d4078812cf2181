#pragma once
// The node of "orv:cell_noise": the renderer's cell-noise pattern, a float.

#include "VOP_ORNode.h"

class VOP_ORCellNoise : public VOP_ORNode {
public:
    VOP_ORCellNoise(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORCellNoise() override;

    const char *outputLabel(unsigned idx) const override;

protected:
    void getOutputNameSubclass(UT_String &out, int idx) const override;
    void getOutputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) override;
    std::span<const orvhou::InputRow> inputRows() const override;
};
