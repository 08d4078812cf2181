#pragma once
// SDK header: maya/MAnimUtil.h
// Whether a plug's value changes over time: keyed, or fed by an animation
// curve.
#include "maya/MPlug.h"

class MAYA_HOST_API MAnimUtil {
public:
    static bool isAnimated(const MPlug &plug, bool checkParent = false, MStatus *status = nullptr);
};
