#pragma once
// Registers the plug-in's seventeen shading-node types with Maya, in a fixed
// order, each with its type id and classification; undone at unload by type
// id. A registration that fails (a name or id another plug-in holds) stops
// none of the others.

#include "maya/MFnPlugin.h"

MStatus RegisterNodes(MFnPlugin &plugin);
MStatus DeregisterNodes(MFnPlugin &plugin);
