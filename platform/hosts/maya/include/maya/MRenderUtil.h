#pragma once
// SDK header: maya/MRenderUtil.h
// Rendering helpers: the file a file-texture node reads. The fake answers
// the node's "fileTextureName".
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

class MAYA_HOST_API MRenderUtil {
public:
    static bool exactFileTextureName(const MObject &fileNode, MString &texturePath, bool useFrameExt = false,
                                     const MString &currentUVTilingMode = MString(), MStatus *status = nullptr);
};
