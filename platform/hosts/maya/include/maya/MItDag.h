#pragma once
// SDK header: maya/MItDag.h
// Depth-first over the DAG from the world, one stop per path (an instanced
// node is visited once per parent chain), optionally only nodes of one type.
#include "maya/MDagPath.h"
#include "maya/MFn.h"

class MAYA_HOST_API MItDag {
public:
    enum TraversalType { kInvalidType = 0, kDepthFirst = 1, kBreadthFirst = 2 };
    MItDag(TraversalType traversal = kDepthFirst, MFn::Type filter = MFn::kInvalid, MStatus *status = nullptr);
    bool isDone() const { return index >= paths.size(); }
    MStatus next() {
        ++index;
        return MStatus::kSuccess;
    }
    MStatus getPath(MDagPath &path) const;
    MObject currentItem(MStatus *status = nullptr) const;

private:
    std::vector<MDagPath> paths;
    size_t index = 0;
};
