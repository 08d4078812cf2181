#pragma once
// The base of the plug-in's shading nodes: a plain dependency node that
// holds the Maya type ids of the whole family.

#include "maya/MPxNode.h"
#include "maya/MTypeId.h"

class KestraNode : public MPxNode {
public:
    static const MTypeId KestraStandardSurfaceId;
    static const MTypeId KestraTestNodeId;
    static const MTypeId KestraMixValueId;
    static const MTypeId KestraColorCorrectId;
    static const MTypeId KestraFallOffId;
    static const MTypeId GemSurfaceId;
    static const MTypeId KestraMixSurfaceId;
    static const MTypeId KestraShaderGlobalsId;
    static const MTypeId KestraRandomColorId;
    static const MTypeId KestraCompositeId;
    static const MTypeId KestraTriplanarProjectionId;
    static const MTypeId KestraNoise2DId;
    static const MTypeId KestraHairId;
    static const MTypeId KestraTwoSideId;
    static const MTypeId KestraCurvatureId;
    static const MTypeId KestraNormalMapId;
    static const MTypeId KestraAmbientOcclusionId;
};
