#pragma once
// SDK header: maya/MFnStringData.h
// A string data object, such as the default of a typed string attribute.
#include "maya/MObject.h"
#include "maya/MString.h"

class MAYA_HOST_API MFnStringData {
public:
    MObject create(const MString &text, MStatus *status = nullptr);
};
