#pragma once
// SDK header: maya/MFnPlugin.h
#include "maya/MObject.h"
#include "maya/MPxCommand.h"
#include "maya/MPxNode.h"
#include "maya/MTypeId.h"
#include "maya/MSyntax.h"

class MAYA_HOST_API MFnPlugin {
public:
    typedef void *(*CreatorFunction)();
    typedef MSyntax (*SyntaxFunction)();
    typedef MStatus (*InitializeFunction)();
    MFnPlugin(MObject &object, const char *vendor = "Unknown", const char *version = "Unknown",
              const char *requiredApiVersion = "Any", MStatus *status = nullptr);
    MStatus registerCommand(const MString &name, CreatorFunction creator, SyntaxFunction syntax = nullptr);
    MStatus deregisterCommand(const MString &name);
    // Fails when the name or the id is taken; runs `initialize` once, during
    // the call, to collect the type's attributes.
    MStatus registerNode(const MString &typeName, const MTypeId &typeId, CreatorFunction creator,
                         InitializeFunction initialize, MPxNode::Type type = MPxNode::kDependNode,
                         const MString *classification = nullptr);
    MStatus deregisterNode(const MTypeId &typeId);
};
