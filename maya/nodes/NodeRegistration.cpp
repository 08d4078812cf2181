/*
 * Installs and removes the plug-in's node types from one table that ties each Maya name to its id,
 * callbacks and classification. Registration adds the swatch renderer, the first table row, the
 * viewport override and then the remaining rows. Removal takes away the override and the swatch
 * renderer first and the types last. The classification text is what links the viewport override
 * to the nodes it draws.
 */
#include "nodes/NodeRegistration.h"

#include "nodes/KestraStandardSurfaceOverride.h"
#include "nodes/KestraSwatchRenderer.h"
#include "nodes/ShadingNodes.h"

#include "maya/MDrawRegistry.h"
#include "maya/MSwatchRenderRegister.h"

#include <iterator>

namespace {

// A colon-separated list of classes. Its "drawdb" part must match kDrawClassification, or Maya
// would not find the viewport override for these nodes.
const char *const kSurface =
    "rendernode/Orvane/shader/surface:shader/surface:drawdb/shader/surface/OrvaneStandardSurface";
const char *const kColorUtility = "rendernode/Orvane/utility/color";
const char *const kGeneralUtility = "rendernode/Orvane/utility/general";
const char *const kDrawClassification = "drawdb/shader/surface/OrvaneStandardSurface";
// Names who registered the override; deregistering has to pass the same text.
const char *const kRegistrant = "orvaneStandardSurfacePlugin";

// Built on first use and shared, so registering and unregistering pass the same name.
const MString &SwatchName() {
    static const MString name("OrvaneStandardSurface");
    return name;
}

// The id is held by pointer because the ids are objects constructed in another source file. The
// table stores only their addresses, so it does not depend on which file is initialised first; the
// values are read when a type is registered or removed.
struct NodeType {
    const char *name;
    const MTypeId *id;
    MCreatorFunction creator;
    MInitializeFunction initialize;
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

namespace {
// Maya runs the initialize callback during registerNode, so the attributes are generated inside
// this call. The returned status is not passed on, which lets the rows after a failed one still be
// registered.
void Register(MFnPlugin &plugin, const NodeType &type) {
    const MString classification(type.classification);
    plugin.registerNode(type.name, *type.id, type.creator, type.initialize, MPxNode::kDependNode, &classification);
}
} // namespace

MStatus RegisterNodes(MFnPlugin &plugin) {
    MSwatchRenderRegister::registerSwatchRender(SwatchName(), KestraSwatchRenderer::creator);
    // Row 0 has to stay the standard surface, as it is registered on its own ahead of its viewport
    // override.
    Register(plugin, kNodeTypes[0]);
    MHWRender::MDrawRegistry::registerSurfaceShadingNodeOverrideCreator(kDrawClassification, kRegistrant,
                                                                        KestraStandardSurfaceOverride::creator);
    // Starts at 1 because row 0 is already registered.
    for (size_t i = 1; i < std::size(kNodeTypes); ++i) Register(plugin, kNodeTypes[i]);
    return MStatus::kSuccess;
}

// Removes the drawing and swatch hooks while the node types still exist, then the types by id in
// table order. Reports success whatever the single calls return.
MStatus DeregisterNodes(MFnPlugin &plugin) {
    MHWRender::MDrawRegistry::deregisterSurfaceShadingNodeOverrideCreator(kDrawClassification, kRegistrant);
    MSwatchRenderRegister::unregisterSwatchRender(SwatchName());
    for (const NodeType &type : kNodeTypes) plugin.deregisterNode(*type.id);
    return MStatus::kSuccess;
}
