#pragma once
// SDK header: maya/MFnAmbientLight.h
#include "maya/MFnLight.h"

class MAYA_HOST_API MFnAmbientLight : public MFnLight {
public:
    MFnAmbientLight() = default;
    // Fails (status) unless the node is of this light class.
    MFnAmbientLight(const MDagPath &path, MStatus *status = nullptr) : MFnAmbientLight(path.node(), status) {}
    MFnAmbientLight(const MObject &node, MStatus *status = nullptr) : MFnLight(node, MFn::kAmbientLight, status) {}
};
