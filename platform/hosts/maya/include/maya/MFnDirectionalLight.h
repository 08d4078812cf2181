#pragma once
// SDK header: maya/MFnDirectionalLight.h
// A directional light's "shadowAngle" (0 by default), as stored.
#include "maya/MFnLight.h"

class MAYA_HOST_API MFnDirectionalLight : public MFnLight {
public:
    MFnDirectionalLight() = default;
    // Fails (status) unless the node is a directional light.
    MFnDirectionalLight(const MDagPath &path, MStatus *status = nullptr) : MFnDirectionalLight(path.node(), status) {}
    MFnDirectionalLight(const MObject &node, MStatus *status = nullptr)
        : MFnLight(node, MFn::kDirectionalLight, status) {}
    double shadowAngle(MStatus *status = nullptr) const;
};
