#include "nodes/NodeRegistration.h"

#include "nodes/ShadingNodes.h"

namespace {

const char *const kSurface =
    "rendernode/Orvane/shader/surface:shader/surface:drawdb/shader/surface/OrvaneStandardSurface";
const char *const kColorUtility = "rendernode/Orvane/utility/color";
const char *const kGeneralUtility = "rendernode/Orvane/utility/general";

struct NodeType {
    const char *name;
    const MTypeId *id;
    MFnPlugin::CreatorFunction creator;
    MFnPlugin::InitializeFunction initialize;
    const char *classification;
};

// In registration order. The gem shares the standard surface's
// classification, so the standard surface's viewport drawing serves both.
const NodeType kNodeTypes[] = {
    {"OrvaneStandardSurface", &KestraNode::KestraStandardSurfaceId, KestraStandardSurfaceCreator,
     KestraStandardSurfaceInitialization, kSurface},
    {"OrvaneGemSurface", &KestraNode::GemSurfaceId, GemSurfaceCreator, GemSurfaceInitialization, kSurface},
    {"OrvaneMixValue", &KestraNode::KestraMixValueId, KestraMixValueCreator, KestraMixValueInitialization,
     kColorUtility},
    {"OrvaneColorCorrect", &KestraNode::KestraColorCorrectId, KestraColorCorrectCreator,
     KestraColorCorrectInitialization, kColorUtility},
    {"OrvaneFallOff", &KestraNode::KestraFallOffId, KestraFallOffCreator, KestraFallOffInitialization,
     kGeneralUtility},
    {"OrvaneNormalMap", &KestraNode::KestraNormalMapId, KestraNormalMapCreator, KestraNormalMapInitialization,
     kGeneralUtility},
    {"OrvaneShaderGlobals", &KestraNode::KestraShaderGlobalsId, KestraShaderGlobalsCreator,
     KestraShaderGlobalsInitialization, kGeneralUtility},
    {"OrvaneRandomColor", &KestraNode::KestraRandomColorId, KestraRandomColorCreator,
     KestraRandomColorInitialization, kGeneralUtility},
    {"OrvaneComposite", &KestraNode::KestraCompositeId, KestraCompositeCreator, KestraCompositeInitialization,
     kGeneralUtility},
    {"OrvaneTriplanarProjection", &KestraNode::KestraTriplanarProjectionId, KestraTriplanarProjectionCreator,
     KestraTriplanarProjectionInitialization, kGeneralUtility},
    {"OrvaneNoise2D", &KestraNode::KestraNoise2DId, KestraNoise2DCreator, KestraNoise2DInitialization,
     kGeneralUtility},
    {"OrvaneHair", &KestraNode::KestraHairId, KestraHairCreator, KestraHairInitialization, kGeneralUtility},
    {"OrvaneTwoSide", &KestraNode::KestraTwoSideId, KestraTwoSideCreator, KestraTwoSideInitialization,
     kGeneralUtility},
    {"OrvaneCurvature", &KestraNode::KestraCurvatureId, KestraCurvatureCreator, KestraCurvatureInitialization,
     kGeneralUtility},
    {"OrvaneAmbientOcclusion", &KestraNode::KestraAmbientOcclusionId, KestraAmbientOcclusionCreator,
     KestraAmbientOcclusionInitialization, kGeneralUtility},
    {"OrvaneMixSurface", &KestraNode::KestraMixSurfaceId, KestraMixSurfaceCreator, KestraMixSurfaceInitialization,
     kGeneralUtility},
    {"OrvaneTestNode", &KestraNode::KestraTestNodeId, KestraTestNodeCreator, KestraTestNodeInitialization,
     kGeneralUtility},
};

} // namespace

MStatus RegisterNodes(MFnPlugin &plugin) {
    for (const NodeType &type : kNodeTypes) {
        const MString classification(type.classification);
        plugin.registerNode(type.name, *type.id, type.creator, type.initialize, MPxNode::kDependNode,
                            &classification);
    }
    return MStatus::kSuccess;
}

MStatus DeregisterNodes(MFnPlugin &plugin) {
    for (const NodeType &type : kNodeTypes) plugin.deregisterNode(*type.id);
    return MStatus::kSuccess;
}
