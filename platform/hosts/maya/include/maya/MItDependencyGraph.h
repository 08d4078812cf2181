#pragma once
// SDK header: maya/MItDependencyGraph.h
// A walk over the connections of the dependency graph from a root node,
// visiting the root first and each node once.
#include "maya/MFn.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"

#include <vector>

class MAYA_HOST_API MItDependencyGraph {
public:
    enum Direction { kDownstream = 0, kUpstream = 1 };
    enum Traversal { kDepthFirst = 0, kBreadthFirst = 1 };
    enum Level { kNodeLevel = 0, kPlugLevel = 1 };
    MItDependencyGraph(MObject &rootNode, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                       Traversal traversal = kDepthFirst, Level level = kNodeLevel, MStatus *status = nullptr);
    bool isDone(MStatus *status = nullptr) const { return index >= nodes.size(); }
    MStatus next() {
        ++index;
        return MStatus::kSuccess;
    }
    MObject currentItem(MStatus *status = nullptr) const;

private:
    std::vector<MObject> nodes;
    size_t index = 0;
};
