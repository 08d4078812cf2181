#pragma once
// SDK header: maya/MPxNode.h
// The base of a plug-in's dependency-node types. Attributes are static per
// node type: addAttribute, called from a type's initialise function while
// MFnPlugin::registerNode runs, adds one to the type being registered.
#include "maya/MObject.h"
#include "maya/MStatus.h"

class MAYA_HOST_API MPxNode {
public:
    enum Type { kDependNode = 0 };
    MPxNode() = default;
    virtual ~MPxNode();
    static MStatus addAttribute(const MObject &attribute);
};
