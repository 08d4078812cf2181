#pragma once
// The swatch renderer of the shading nodes: makes sure the swatch image
// exists at the size Maya asks for and renders nothing into it.

#include "maya/MSwatchRenderBase.h"

class KestraSwatchRenderer : public MSwatchRenderBase {
public:
    static MSwatchRenderBase *creator(MObject node, MObject renderNode, int resolution);
    KestraSwatchRenderer(MObject node, MObject renderNode, int resolution);
    ~KestraSwatchRenderer() override = default;
    // Allocates the image on the first call; always finished (false).
    bool doIteration() override;
};
