#pragma once
// The shading nodes, the swatch renderer and the viewport override of the
// plug-in. The node family is not built yet: nothing is registered.

#include "maya/MFnPlugin.h"

MStatus RegisterNodes(MFnPlugin &plugin);
MStatus DeregisterNodes(MFnPlugin &plugin);
