#pragma once
// The node of "orv:standard_volume": the renderer's volume shader. Its inputs are
// the Volume names, "density" among them as an input without a parameter;
// its output is an atmosphere shader.

#include "VOP_ORNode.h"

class VOP_ORVolume : public VOP_ORNode {
public:
    VOP_ORVolume(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORVolume() override;

    std::string outputLabel(int index) const override;
    std::string outputName(int index) const override;
    void outputTypeInfo(VOP_TypeInfo &info, int index) const override;

protected:
    std::span<const orvhou::InputRow> inputRows() const override;
};
