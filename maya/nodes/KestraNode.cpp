/*
 * Gives each node type of the family its own Maya id. Maya's binary scenes identify nodes by these
 * numbers, so an id must stay with its type once scenes have been saved, and a new type needs a
 * number that no other loaded type holds.
 */
#include "nodes/KestraNode.h"

// 0x8000A to 0x8000F are not used.
const MTypeId KestraNode::KestraStandardSurfaceId(0x80001);
const MTypeId KestraNode::KestraTestNodeId(0x80002);
const MTypeId KestraNode::KestraMixValueId(0x80003);
const MTypeId KestraNode::KestraColorCorrectId(0x80004);
const MTypeId KestraNode::KestraFallOffId(0x80005);
const MTypeId KestraNode::GemSurfaceId(0x80006);
const MTypeId KestraNode::KestraMixSurfaceId(0x80007);
const MTypeId KestraNode::KestraShaderGlobalsId(0x80008);
const MTypeId KestraNode::KestraRandomColorId(0x80009);
const MTypeId KestraNode::KestraCompositeId(0x80010);
const MTypeId KestraNode::KestraTriplanarProjectionId(0x80011);
const MTypeId KestraNode::KestraNoise2DId(0x80012);
const MTypeId KestraNode::KestraHairId(0x80013);
const MTypeId KestraNode::KestraTwoSideId(0x80014);
const MTypeId KestraNode::KestraCurvatureId(0x80015);
const MTypeId KestraNode::KestraNormalMapId(0x80016);
const MTypeId KestraNode::KestraAmbientOcclusionId(0x80017);
