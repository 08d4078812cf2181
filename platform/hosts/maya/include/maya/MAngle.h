#pragma once
// SDK header: maya/MAngle.h
// An angle, held in radians.
#include "maya/MHostApi.h"

class MAYA_HOST_API MAngle {
public:
    MAngle() = default;
    explicit MAngle(double radians) : value(radians) {}
    double asRadians() const { return value; }
    double asDegrees() const { return value * 57.29577951308232; }

private:
    double value = 0.0;
};
