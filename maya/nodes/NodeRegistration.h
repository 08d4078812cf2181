#pragma once
// Registers with Maya the swatch renderer, the seventeen shading-node types
// (in a fixed order, each with its type id and classification) and the
// viewport override of the standard surface; unload undoes each by the same
// name, id or classification. A registration that fails (a name or id
// another plug-in holds) stops none of the others.

#include "maya/MFnPlugin.h"

MStatus RegisterNodes(MFnPlugin &plugin);
MStatus DeregisterNodes(MFnPlugin &plugin);
