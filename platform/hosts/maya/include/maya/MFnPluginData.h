#pragma once
// SDK header: maya/MFnPluginData.h
// The function set of a data object holding plug-in data (an MPxData).
#include "maya/MObject.h"
#include "maya/MPxData.h"

class MAYA_HOST_API MFnPluginData {
public:
    MFnPluginData(const MObject &data, MStatus *status = nullptr);
    // The plug-in data, owned by the data object; null when it holds none.
    MPxData *data(MStatus *status = nullptr) const;

private:
    MObject object;
};
