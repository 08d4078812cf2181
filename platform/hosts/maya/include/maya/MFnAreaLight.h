#pragma once
// SDK header: maya/MFnAreaLight.h
#include "maya/MFnLight.h"

class MAYA_HOST_API MFnAreaLight : public MFnLight {
public:
    MFnAreaLight() = default;
    // Fails (status) unless the node is of this light class.
    MFnAreaLight(const MDagPath &path, MStatus *status = nullptr) : MFnAreaLight(path.node(), status) {}
    MFnAreaLight(const MObject &node, MStatus *status = nullptr) : MFnLight(node, MFn::kAreaLight, status) {}
};
