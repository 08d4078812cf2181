#pragma once
// SDK header: maya/MFnPlugin.h
#include "maya/MObject.h"
#include "maya/MPxCommand.h"
#include "maya/MPxNode.h"
#include "maya/MTypeId.h"
#include "maya/MSyntax.h"

typedef void *(*MCreatorFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();
typedef MStatus (*MInitializeFunction)();

class MAYA_HOST_API MFnPlugin {
public:
    MFnPlugin(MObject &object, const char *vendor = "Unknown", const char *version = "Unknown",
              const char *requiredApiVersion = "Any", MStatus *status = nullptr);
    MStatus registerCommand(const MString &name, MCreatorFunction creator, MCreateSyntaxFunction syntax = nullptr);
    MStatus deregisterCommand(const MString &name);
    // Fails when the name or the id is taken; runs `initialize` once, during
    // the call, to collect the type's attributes.
    MStatus registerNode(const MString &typeName, const MTypeId &typeId, MCreatorFunction creator,
                         MInitializeFunction initialize, MPxNode::Type type = MPxNode::kDependNode,
                         const MString *classification = nullptr);
    MStatus deregisterNode(const MTypeId &typeId);
};
