#pragma once
// The viewport renderer and its fragment manager; the fake's renderer can
// be absent (batch mode), and its fragment manager records what it was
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

class MAYA_HOST_API MRenderer {
public:
    // Null when Maya has no viewport renderer.
    static MRenderer *theRenderer(bool initializeRenderer = true);
    MFragmentManager *getFragmentManager() const;
};

} // namespace MHWRender
