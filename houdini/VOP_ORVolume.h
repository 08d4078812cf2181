#pragma once
// The node of "orv:standard_volume": the renderer's volume shader. Its inputs are
// the Volume names, "density" among them as an input without a parameter;
// its output is an atmosphere shader.

#include "VOP_ORNode.h"

class VOP_ORVolume : public VOP_ORNode {
public:
    VOP_ORVolume(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORVolume() override;

    const char *outputLabel(unsigned idx) const override;

protected:
    void getOutputNameSubclass(UT_String &out, int idx) const override;
    void getOutputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) override;
    std::span<const orvhou::InputRow> inputRows() const override;
};
