/*
 * Ties a draw classification and a registrant id to a function that creates the shading override
 * for a node. Deregistering takes the same two strings without the creator, so a caller must still
 * have both.
 */
#pragma once
// SDK header: maya/MDrawRegistry.h
// Viewport 2.0 override creators by draw classification and registrant.
#include "maya/MPxSurfaceShadingNodeOverride.h"
#include "maya/MStatus.h"

namespace MHWRender {

class MAYA_HOST_API MDrawRegistry {
public:
    // A plain function pointer, so a creator cannot carry captured state; the node arrives as obj.
    typedef MPxSurfaceShadingNodeOverride *(*SurfaceShadingNodeOverrideCreator)(const MObject &obj);
    static MStatus registerSurfaceShadingNodeOverrideCreator(const MString &drawDBClassification,
                                                             const MString &registrantId,
                                                             SurfaceShadingNodeOverrideCreator creator);
    static MStatus deregisterSurfaceShadingNodeOverrideCreator(const MString &drawDBClassification,
                                                               const MString &registrantId);
};

} // namespace MHWRender
