/*
 * Supplies a square, four-channel byte image as the swatch of a shading node.
 */
#include "nodes/KestraSwatchRenderer.h"

MSwatchRenderBase *KestraSwatchRenderer::creator(MObject node, MObject renderNode, int resolution) {
    return new KestraSwatchRenderer(node, renderNode, resolution);
}

KestraSwatchRenderer::KestraSwatchRenderer(MObject node, MObject renderNode, int resolution)
    : MSwatchRenderBase(node, renderNode, resolution) {}

bool KestraSwatchRenderer::doIteration() {
    // Depth 0 means no pixels are allocated yet; later calls keep the existing image.
    if (image().depth() == 0)
        image().create(static_cast<unsigned>(resolution()), static_cast<unsigned>(resolution()), 4, MImage::kByte);
    return false;
}
