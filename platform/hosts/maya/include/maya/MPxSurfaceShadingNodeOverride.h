#pragma once
// SDK header: maya/MPxSurfaceShadingNodeOverride.h
// Viewport 2.0 shading overrides: a node type's override names the shader
// fragment Maya draws its nodes with.
#include "maya/MObject.h"
#include "maya/MString.h"

namespace MHWRender {

enum DrawAPI { kNone = 0, kOpenGL = 1, kDirectX11 = 2, kOpenGLCoreProfile = 4, kAllDevices = 7 };

class MAYA_HOST_API MPxShadingNodeOverride {
public:
    explicit MPxShadingNodeOverride(const MObject &node) : node_(node) {}
    virtual ~MPxShadingNodeOverride();
    virtual DrawAPI supportedDrawAPIs() const { return kOpenGL; }
    virtual bool allowConnections() const { return true; }
    virtual MString fragmentName() const = 0;
    virtual void updateDG() {}
    virtual MString primaryColorParameter() const { return MString(); }
    virtual MString transparencyParameter() const { return MString(); }
    virtual MString bumpAttribute() const { return MString(); }

private:
    MObject node_;
};

class MAYA_HOST_API MPxSurfaceShadingNodeOverride : public MPxShadingNodeOverride {
public:
    explicit MPxSurfaceShadingNodeOverride(const MObject &node) : MPxShadingNodeOverride(node) {}
};

} // namespace MHWRender
