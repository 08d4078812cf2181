#pragma once
// SDK header: maya/MPxCommand.h
#include "maya/MArgList.h"
#include "maya/MStatus.h"
#include "maya/MString.h"

class MAYA_HOST_API MPxCommand {
public:
    MPxCommand() = default;
    virtual ~MPxCommand() = default;
    virtual MStatus doIt(const MArgList &args) = 0;
    // The command's result (the fake keeps the last one).
    static void setResult(unsigned int value);
    static void setResult(int value);
    static void setResult(double value);
    static void setResult(const MString &value);
    static void setResult(const char *value) { setResult(MString(value)); }
};
