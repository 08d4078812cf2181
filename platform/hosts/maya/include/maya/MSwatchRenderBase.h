#pragma once
// SDK header: maya/MSwatchRenderBase.h
// The base of a swatch renderer: the node to preview, the render node, the
// requested resolution and the swatch image Maya shows.
#include "maya/MImage.h"
#include "maya/MObject.h"

class MAYA_HOST_API MSwatchRenderBase {
public:
    MSwatchRenderBase(MObject node, MObject renderNode, int resolution)
        : node_(node), renderNode_(renderNode), resolution_(resolution) {}
    virtual ~MSwatchRenderBase();
    // False when the swatch is finished; Maya calls again while it is true.
    virtual bool doIteration() = 0;
    virtual bool renderParallel() { return false; }
    virtual void cancelParallelRendering() {}
    MObject node() const { return node_; }
    MObject swatchNode() const { return renderNode_; }
    int resolution() const { return resolution_; }
    MImage &image() { return image_; }

private:
    MObject node_, renderNode_;
    int resolution_;
    MImage image_;
};
