#pragma once
// The node of "orv:perlin_noise": the renderer's Perlin-noise pattern, whose
// output has as many channels as its "output_channel" parameter says.

#include "VOP_ORNode.h"

class VOP_ORPerlinNoise : public VOP_ORNode {
public:
    VOP_ORPerlinNoise(OP_Network *parent, const char *name, OP_Operator *op);
    ~VOP_ORPerlinNoise() override;

    std::string outputLabel(int index) const override;
    std::string outputName(int index) const override;
    void outputTypeInfo(VOP_TypeInfo &info, int index) const override;

protected:
    std::span<const orvhou::InputRow> inputRows() const override;
};
