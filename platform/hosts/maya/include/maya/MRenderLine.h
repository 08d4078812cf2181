#pragma once
// SDK header: maya/MRenderLine.h
// One rendered Paint Effects line: its points and a width per point.
#include "maya/MDoubleArray.h"
#include "maya/MHostApi.h"
#include "maya/MStatus.h"
#include "maya/MVectorArray.h"

class MAYA_HOST_API MRenderLine {
public:
    MRenderLine() = default;
    MVectorArray getLine(MStatus *status = nullptr) const;
    MDoubleArray getWidth(MStatus *status = nullptr) const;

    // The layer's own: what the getters give.
    MVectorArray points;
    MDoubleArray widths;
};
