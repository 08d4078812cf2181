#pragma once
// SDK header: maya/MFnPointLight.h
#include "maya/MFnLight.h"

class MAYA_HOST_API MFnPointLight : public MFnLight {
public:
    MFnPointLight() = default;
    // Fails (status) unless the node is of this light class.
    MFnPointLight(const MDagPath &path, MStatus *status = nullptr) : MFnPointLight(path.node(), status) {}
    MFnPointLight(const MObject &node, MStatus *status = nullptr) : MFnLight(node, MFn::kPointLight, status) {}
};
