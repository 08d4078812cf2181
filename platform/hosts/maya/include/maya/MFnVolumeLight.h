#pragma once
// SDK header: maya/MFnVolumeLight.h
#include "maya/MFnLight.h"

class MAYA_HOST_API MFnVolumeLight : public MFnLight {
public:
    MFnVolumeLight() = default;
    // Fails (status) unless the node is of this light class.
    MFnVolumeLight(const MDagPath &path, MStatus *status = nullptr) : MFnVolumeLight(path.node(), status) {}
    MFnVolumeLight(const MObject &node, MStatus *status = nullptr) : MFnLight(node, MFn::kVolumeLight, status) {}
};
