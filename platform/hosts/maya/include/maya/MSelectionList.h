#pragma once
// SDK header: maya/MSelectionList.h
#include "maya/MDagPath.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

#include <vector>

class MAYA_HOST_API MSelectionList {
public:
    MSelectionList() = default;
    // Adds the nodes named so (a plain name or a full path); fails when none is.
    MStatus add(const MString &name);
    MStatus add(const MDagPath &path);
    MStatus add(const MObject &node);
    unsigned length(MStatus * = nullptr) const { return static_cast<unsigned>(items.size()); }
    MStatus getDagPath(unsigned index, MDagPath &path) const;
    MStatus getDependNode(unsigned index, MObject &node) const;
    void clear() { items.clear(); }

private:
    struct Item {
        MObject node;
        MDagPath path; // empty for a node outside the DAG
    };
    std::vector<Item> items;
};
