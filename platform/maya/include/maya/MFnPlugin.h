/*
 * Declares how a plug-in adds commands to the host and removes them again by name. Creators and
 * syntax functions are plain function pointers, so a capturing lambda cannot be passed.
 */
#pragma once
#include "maya/MObject.h"
#include "maya/MPxCommand.h"
#include "maya/MSyntax.h"

class MAYA_HOST_API MFnPlugin {
public:
    typedef void *(*CreatorFunction)();
    typedef MSyntax (*SyntaxFunction)();
    MFnPlugin(MObject &object, const char *vendor = "Unknown", const char *version = "Unknown",
              const char *requiredApiVersion = "Any", MStatus *status = nullptr);
    MStatus registerCommand(const MString &name, CreatorFunction creator, SyntaxFunction syntax = nullptr);
    MStatus deregisterCommand(const MString &name);
};
