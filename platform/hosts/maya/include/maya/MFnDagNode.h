#pragma once
// SDK header: maya/MFnDagNode.h
#include "maya/MDagPath.h"
#include "maya/MDagPathArray.h"
#include "maya/MObjectArray.h"
#include "maya/MFnDependencyNode.h"

class MAYA_HOST_API MFnDagNode : public MFnDependencyNode {
public:
    MFnDagNode() = default;
    MFnDagNode(const MObject &node, MStatus *status = nullptr);
    MFnDagNode(const MDagPath &path, MStatus *status = nullptr);
    // The first path of the node.
    MStatus getPath(MDagPath &path) const;
    unsigned childCount(MStatus *status = nullptr) const;
    MObject child(unsigned index, MStatus *status = nullptr) const;
    MString fullPathName(MStatus *status = nullptr) const;
    MStatus getAllPaths(MDagPathArray &paths) const;
    // The number of paths; indirect ones (through instanced parents) too.
    unsigned instanceCount(bool total, MStatus *status = nullptr) const;
    MObject parent(unsigned index, MStatus *status = nullptr) const;
    // The shading engines the instance's whole object or its face groups
    // are connected to, with the matching components (null for the whole).
    MStatus getConnectedSetsAndMembers(unsigned instanceNumber, MObjectArray &sets, MObjectArray &comps,
                                       bool renderableSetsOnly) const;
};
