/*
 * Declares access to the active 3D view and its camera path.
 */
#pragma once
// SDK header: maya/M3dView.h
#include "maya/MDagPath.h"

class MAYA_HOST_API M3dView {
public:
    static M3dView active3dView(MStatus *status = nullptr);
    MStatus getCamera(MDagPath &camera) const;
};
