#pragma once
// The viewport drawing of standard-surface (and gem) nodes: names the
// shader fragment Maya draws them with and loads its fragment graph from the
// folder "FRAGMENT_PATH" names, once per Maya run. Draws and computes
// nothing itself.

#include "maya/MPxSurfaceShadingNodeOverride.h"

class KestraStandardSurfaceOverride : public MHWRender::MPxSurfaceShadingNodeOverride {
public:
    static MHWRender::MPxSurfaceShadingNodeOverride *creator(const MObject &node);
    explicit KestraStandardSurfaceOverride(const MObject &node);
    ~KestraStandardSurfaceOverride() override = default;

    MHWRender::DrawAPI supportedDrawAPIs() const override;
    MString fragmentName() const override;
};
