/*
 * Reads and moves the current time through static calls, so no instance is needed.
 */
#pragma once
// SDK header: maya/MAnimControl.h
#include "maya/MStatus.h"
#include "maya/MTime.h"

class MAYA_HOST_API MAnimControl {
public:
    static MTime currentTime();
    static MStatus setCurrentTime(const MTime &time);
};
