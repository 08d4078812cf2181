#pragma once
// The node of "orv:ray_traced": the renderer's ambient-occlusion and
// curvature pattern, a float.

#include "VOP_ORNode.h"

class VOP_ORRayTraced : public VOP_ORNode {
public:
    VOP_ORRayTraced(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORRayTraced() override;

    const char *outputLabel(unsigned idx) const override;

protected:
    void getOutputNameSubclass(UT_String &out, int idx) const override;
    void getOutputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) override;
    std::span<const orvhou::InputRow> inputRows() const override;
};
