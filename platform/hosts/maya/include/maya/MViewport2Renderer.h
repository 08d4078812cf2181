#pragma once
// SDK header: maya/MViewport2Renderer.h
// The viewport renderer; the fake's can be absent (batch mode).
#include "maya/MHostApi.h"

namespace MHWRender {

class MFragmentManager;

class MAYA_HOST_API MRenderer {
public:
    // Null when Maya has no viewport renderer.
    static MRenderer *theRenderer(bool initializeRenderer = true);
    MFragmentManager *getFragmentManager() const;
};

} // namespace MHWRender
