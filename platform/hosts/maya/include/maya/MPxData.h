#pragma once
// SDK header: maya/MPxData.h
// A data type a plug-in defines; it writes itself to a stream for files.
#include "maya/MHostApi.h"
#include "maya/MStatus.h"

#include <ostream>

class MAYA_HOST_API MPxData {
public:
    virtual ~MPxData() = default;
    virtual MStatus writeBinary(std::ostream &out) = 0;
};
