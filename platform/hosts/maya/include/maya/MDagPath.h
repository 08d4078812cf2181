#pragma once
// SDK header: maya/MDagPath.h
// A path from the world to a node: one node of each DAG level, so an
// instanced node has one path per parent chain.
#include "maya/MMatrix.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

#include <functional>
#include <vector>

class MAYA_HOST_API MDagPath {
public:
    MDagPath() = default;
    MObject node(MStatus *status = nullptr) const;
    // The nearest transform at or above the path's end.
    MObject transform(MStatus *status = nullptr) const;
    MStatus extendToShape();
    MStatus pop(unsigned count = 1);
    unsigned length() const;
    bool isValid() const { return !nodes.empty(); }
    // Every node of the path visible (its "visibility" true).
    bool isVisible(MStatus *status = nullptr) const;
    // The product of the local matrices from the end up to the world, at the current time.
    MMatrix inclusiveMatrix(MStatus *status = nullptr) const;
    MString fullPathName(MStatus *status = nullptr) const;
    MString partialPathName(MStatus *status = nullptr) const;
    bool operator==(const MDagPath &other) const { return nodes == other.nodes; }

    // The layer's own: the nodes from the top level down to the end.
    std::vector<std::shared_ptr<fakemaya::Node>> nodes;
};

