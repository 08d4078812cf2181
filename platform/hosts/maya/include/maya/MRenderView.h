#pragma once
// SDK header: maya/MRenderView.h
// The Render View: rows run bottom-up, as the bottom and top arguments say.
#include "maya/MStatus.h"

struct RV_PIXEL {
    float r, g, b, a;
};

class RV_AOV;

class MAYA_HOST_API MRenderView {
public:
    static bool doesRenderEditorExist();
    static MStatus startRender(unsigned width, unsigned height, bool doNotClearBackground = false,
                               bool immediateFeedback = false);
    static MStatus updatePixels(unsigned left, unsigned right, unsigned bottom, unsigned top, RV_PIXEL *pixels,
                                bool isHdr = false, int numberOfAOVs = 0, RV_AOV *aovs = nullptr);
    static MStatus refresh(unsigned left, unsigned right, unsigned bottom, unsigned top);
    static MStatus endRender();
};
