#pragma once
// SDK header: maya/MFragmentManager.h
// The viewport's shade-fragment manager; the fake's records what it was
// asked to add and read.
#include "maya/MHostApi.h"
#include "maya/MString.h"

namespace MHWRender {

class MAYA_HOST_API MFragmentManager {
public:
    void addFragmentPath(const MString &path);
    bool hasFragment(const MString &name) const;
    // Reads a fragment-graph file; the name of the graph added, or "" when
    // the file cannot be read.
    MString addFragmentGraphFromFile(const MString &path);
};

} // namespace MHWRender
