/*
 * Declares the function set for DAG nodes, which attaches to an object or a path and adds path,
 * child and full-name queries to those of dependency nodes.
 */
#pragma once
#include "maya/MDagPath.h"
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
};
