/*
 * Collects flags, each with a short name, a long name and one argument type; a flag added without
 * a type takes no argument.
 */
#pragma once
// SDK header: maya/MSyntax.h
#include "maya/MStatus.h"
#include "maya/MString.h"

#include <vector>

class MAYA_HOST_API MSyntax {
public:
    enum MArgType { kNoArg = 0, kBoolean = 1, kLong = 2, kDouble = 3, kString = 4, kUnsigned = 5,
                    kDistance = 6, kAngle = 7, kTime = 8, kSelectionItem = 9 };
    MStatus addFlag(const char *shortName, const char *longName, MArgType argument = kNoArg);
    struct Flag {
        std::string shortName;
        std::string longName;
        MArgType argument;
    };
    // Refers to the member itself, so it must not outlive this object.
    const std::vector<Flag> &Flags() const { return flags; }

private:
    std::vector<Flag> flags;
};
