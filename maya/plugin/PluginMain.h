#pragma once
// The entry points Maya calls when it loads and unloads the plug-in.

#include "maya/MObject.h"
#include "maya/MStatus.h"

MStatus initializePlugin(MObject object);
MStatus uninitializePlugin(MObject object);
