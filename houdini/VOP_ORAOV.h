#pragma once
// The node of "orv:aovs": wraps a surface shader and names up to eight AOVs,
// each with the colour written into it. Its output is the surface shader.

#include "VOP_ORNode.h"

class VOP_ORAOV : public VOP_ORNode {
public:
    VOP_ORAOV(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORAOV() override;

    const char *outputLabel(unsigned idx) const override;

protected:
    void getOutputNameSubclass(UT_String &out, int idx) const override;
    void getOutputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) override;
    std::span<const orvhou::InputRow> inputRows() const override;
};
