#pragma once
// SDK header: maya/MFnPfxGeometry.h
// A Paint Effects shape (stroke, hair or toon output) and the lines it renders.
#include "maya/MFnDagNode.h"
#include "maya/MRenderLineArray.h"

class MAYA_HOST_API MFnPfxGeometry : public MFnDagNode {
public:
    MFnPfxGeometry() = default;
    MFnPfxGeometry(const MObject &node, MStatus *status = nullptr);
    MFnPfxGeometry(const MDagPath &path, MStatus *status = nullptr);
    // The lines at the current time. Only points and widths are kept by this
    // layer; the other switches change nothing, and the leaf and flower
    // arrays come back empty.
    MStatus getLineData(MRenderLineArray &mainLines, MRenderLineArray &leafLines, MRenderLineArray &flowerLines,
                        bool doLines, bool doTwist, bool doWidth, bool doFlatness, bool doParameter, bool doColor,
                        bool doIncandescence, bool doTransparency, bool worldSpace) const;
};
