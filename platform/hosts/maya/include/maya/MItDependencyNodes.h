#pragma once
// SDK header: maya/MItDependencyNodes.h
// Every node of the scene in creation order, optionally only those with a
// function-set type.
#include "maya/MFn.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"

#include <vector>

class MAYA_HOST_API MItDependencyNodes {
public:
    MItDependencyNodes(MFn::Type filter = MFn::kInvalid, MStatus *status = nullptr);
    bool isDone() const { return index >= nodes.size(); }
    MStatus next() {
        ++index;
        return MStatus::kSuccess;
    }
    MObject thisNode(MStatus *status = nullptr) const;
    MObject item(MStatus *status = nullptr) const { return thisNode(status); }

private:
    std::vector<MObject> nodes;
    size_t index = 0;
};
