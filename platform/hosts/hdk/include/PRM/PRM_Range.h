#pragma once
// SDK header: PRM/PRM_Range.h
// The range a parameter offers, with a flag per end saying how firmly the
// end holds. The plug-in names the flag values it uses itself.

#include "HDK_API.h"

enum PRM_RangeFlag : int {};

class PRM_Range {
public:
    constexpr PRM_Range(PRM_RangeFlag minFlag, double min, PRM_RangeFlag maxFlag, double max)
        : myMinFlag(minFlag), myMin(min), myMaxFlag(maxFlag), myMax(max) {}

    constexpr PRM_RangeFlag getMinFlag() const { return myMinFlag; }
    constexpr double getMin() const { return myMin; }
    constexpr PRM_RangeFlag getMaxFlag() const { return myMaxFlag; }
    constexpr double getMax() const { return myMax; }

private:
    PRM_RangeFlag myMinFlag;
    double myMin;
    PRM_RangeFlag myMaxFlag;
    double myMax;
};

// Houdini's shared ranges. Plug-ins refer to these objects, never to their
// numbers; the numbers here are the fake's own.
extern HDK_API const PRM_Range PRMexpRange;
extern HDK_API const PRM_Range PRMfullunitRange;
extern HDK_API const PRM_Range PRMbiasRange;
