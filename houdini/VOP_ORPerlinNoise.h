#pragma once
// The node of "orv:perlin_noise": the renderer's Perlin-noise pattern, whose
// output has as many channels as its "output_channel" parameter says.

#include "VOP_ORNode.h"

class VOP_ORPerlinNoise : public VOP_ORNode {
public:
    VOP_ORPerlinNoise(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORPerlinNoise() override;

    const char *outputLabel(unsigned idx) const override;

protected:
    void getOutputNameSubclass(UT_String &out, int idx) const override;
    void getOutputTypeInfoSubclass(VOP_TypeInfo &type_info, int idx) override;
    std::span<const orvhou::InputRow> inputRows() const override;
};
