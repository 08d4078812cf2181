/*
 * Removes callbacks by the ids that the registering calls of the derived classes return.
 */
#pragma once
// SDK header: maya/MMessage.h
#include "maya/MCallbackIdArray.h"
#include "maya/MHostApi.h"
#include "maya/MStatus.h"

class MAYA_HOST_API MMessage {
public:
    static MStatus removeCallback(MCallbackId id);
    static MStatus removeCallbacks(MCallbackIdArray &ids);
};
