/*
 * Walks its own copy of a selection list by index, so changes to the caller's list after
 * construction do not reach the walk. Both getters read the entry at the current index.
 */
#pragma once
// SDK header: maya/MItSelectionList.h
#include "maya/MSelectionList.h"

class MAYA_HOST_API MItSelectionList {
public:
    MItSelectionList(const MSelectionList &list, MFn::Type filter = MFn::kInvalid, MStatus *status = nullptr);
    bool isDone() const { return index >= list.length(); }
    MStatus next();
    MStatus getDagPath(MDagPath &path) const { return list.getDagPath(index, path); }
    MStatus getDependNode(MObject &node) const { return list.getDependNode(index, node); }

private:
    void Skip();
    MSelectionList list;
    MFn::Type filter;
    unsigned index = 0;
};
