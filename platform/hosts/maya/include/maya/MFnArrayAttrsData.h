/*
 * Reads arrays of vectors or of doubles by name out of one data object. checkArrayExist reports
 * through its type argument which kind a name holds, and so whether vectorArray or doubleArray is
 * the one to call.
 */
#pragma once
// SDK header: maya/MFnArrayAttrsData.h
// Named per-particle arrays (an instancer's input points).
#include "maya/MDoubleArray.h"
#include "maya/MObject.h"
#include "maya/MStatus.h"
#include "maya/MString.h"
#include "maya/MVectorArray.h"

class MAYA_HOST_API MFnArrayAttrsData {
public:
    enum Type { kInvalid = 0, kVectorArray = 1, kDoubleArray = 2 };
    MFnArrayAttrsData(const MObject &data, MStatus *status = nullptr);
    bool checkArrayExist(const MString &name, Type &type, MStatus *status = nullptr) const;
    MVectorArray vectorArray(const MString &name, MStatus *status = nullptr) const;
    MDoubleArray doubleArray(const MString &name, MStatus *status = nullptr) const;

private:
    MObject data;
};
