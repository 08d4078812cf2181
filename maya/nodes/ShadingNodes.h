/*
 * Declares one class per node type and, for each, a creator and an initialiser whose signatures
 * fit the callbacks of Maya's registerNode. RegisterNodes passes each pair to Maya, which runs the
 * initialiser once while registering the type and the creator whenever a node is made. The core
 * shader library must therefore be usable by the time the types are registered.
 */
#pragma once
// The seventeen shading-node types of the plug-in: attribute holders that
// mirror core shader nodes so artists can build the renderer's own networks
// in Maya. They compute nothing; their attributes are generated from the
// core nodes when the types are registered.

#include "nodes/KestraNode.h"

#include "maya/MStatus.h"

// The classes add nothing to KestraNode; a type is told apart by its id and its generated
// attributes. A new type needs a class here, a creator and initialiser, an id in KestraNode and a
// row in the registration table.
class KestraStandardSurface : public KestraNode {};
class GemSurface : public KestraNode {};
class KestraMixValue : public KestraNode {};
class KestraColorCorrect : public KestraNode {};
class KestraFallOff : public KestraNode {};
class KestraNormalMap : public KestraNode {};
class KestraShaderGlobals : public KestraNode {};
class KestraRandomColor : public KestraNode {};
class KestraComposite : public KestraNode {};
class KestraTriplanarProjection : public KestraNode {};
class KestraNoise2D : public KestraNode {};
class KestraHair : public KestraNode {};
class KestraTwoSide : public KestraNode {};
class KestraCurvature : public KestraNode {};
class KestraAmbientOcclusion : public KestraNode {};
class KestraMixSurface : public KestraNode {};
class KestraTestNode : public KestraNode {};

// Creators return a void pointer because Maya's callback type asks for it.
void *KestraStandardSurfaceCreator();
MStatus KestraStandardSurfaceInitialization();
void *GemSurfaceCreator();
MStatus GemSurfaceInitialization();
void *KestraMixValueCreator();
MStatus KestraMixValueInitialization();
void *KestraColorCorrectCreator();
MStatus KestraColorCorrectInitialization();
void *KestraFallOffCreator();
MStatus KestraFallOffInitialization();
void *KestraNormalMapCreator();
MStatus KestraNormalMapInitialization();
void *KestraShaderGlobalsCreator();
MStatus KestraShaderGlobalsInitialization();
void *KestraRandomColorCreator();
MStatus KestraRandomColorInitialization();
void *KestraCompositeCreator();
MStatus KestraCompositeInitialization();
void *KestraTriplanarProjectionCreator();
MStatus KestraTriplanarProjectionInitialization();
void *KestraNoise2DCreator();
MStatus KestraNoise2DInitialization();
void *KestraHairCreator();
MStatus KestraHairInitialization();
void *KestraTwoSideCreator();
MStatus KestraTwoSideInitialization();
void *KestraCurvatureCreator();
MStatus KestraCurvatureInitialization();
void *KestraAmbientOcclusionCreator();
MStatus KestraAmbientOcclusionInitialization();
void *KestraMixSurfaceCreator();
MStatus KestraMixSurfaceInitialization();
void *KestraTestNodeCreator();
MStatus KestraTestNodeInitialization();
