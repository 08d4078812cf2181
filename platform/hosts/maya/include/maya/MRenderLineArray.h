#pragma once
// SDK header: maya/MRenderLineArray.h
// The lines of one kind (main, leaf or flower) a Paint Effects node renders.
#include "maya/MHostApi.h"
#include "maya/MRenderLine.h"

#include <vector>

class MAYA_HOST_API MRenderLineArray {
public:
    MRenderLineArray() = default;
    int length(MStatus *status = nullptr) const;
    MRenderLine renderLine(int index, MStatus *status = nullptr) const;
    MStatus deleteArray();

    // The layer's own.
    std::vector<MRenderLine> lines;
};
