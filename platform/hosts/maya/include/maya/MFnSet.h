#pragma once
// SDK header: maya/MFnSet.h
#include "maya/MFnDependencyNode.h"
#include "maya/MSelectionList.h"

class MAYA_HOST_API MFnSet : public MFnDependencyNode {
public:
    MFnSet() = default;
    MFnSet(const MObject &set, MStatus *status = nullptr) : MFnDependencyNode(set, status) {}
    // The members (the fake's "members" list of the set node).
    MStatus getMembers(MSelectionList &members, bool flatten) const;
};
