/*
 * A homogeneous point; the default is the origin with w 1.
 */
#pragma once
// SDK header: maya/MPoint.h
class MPoint {
public:
    MPoint() = default;
    MPoint(double x, double y, double z, double w = 1.0) : x(x), y(y), z(z), w(w) {}
    double x = 0, y = 0, z = 0, w = 1;
};
