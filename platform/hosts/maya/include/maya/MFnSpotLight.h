#pragma once
// SDK header: maya/MFnSpotLight.h
// A spot light's cone: "coneAngle" (40 degrees by default) and
// "penumbraAngle" (0), in radians.
#include "maya/MFnLight.h"

class MAYA_HOST_API MFnSpotLight : public MFnLight {
public:
    MFnSpotLight() = default;
    // Fails (status) unless the node is a spot light.
    MFnSpotLight(const MDagPath &path, MStatus *status = nullptr) : MFnSpotLight(path.node(), status) {}
    MFnSpotLight(const MObject &node, MStatus *status = nullptr) : MFnLight(node, MFn::kSpotLight, status) {}
    double coneAngle(MStatus *status = nullptr) const;
    double penumbraAngle(MStatus *status = nullptr) const;
};
