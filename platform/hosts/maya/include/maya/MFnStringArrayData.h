/*
 * Reads the strings of a data object, either into the caller's array through copyTo or as a
 * returned array.
 */
#pragma once
// SDK header: maya/MFnStringArrayData.h
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MStringArray.h"

class MAYA_HOST_API MFnStringArrayData {
public:
    MFnStringArrayData() = default;
    MFnStringArrayData(const MObject &data, MStatus *status = nullptr);
    MStatus copyTo(MStringArray &out) const;
    MStringArray array(MStatus *status = nullptr) const;

private:
    MObject data;
};
