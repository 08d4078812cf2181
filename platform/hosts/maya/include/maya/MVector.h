#pragma once
// SDK header: maya/MVector.h
#include "maya/MEulerRotation.h"

#include <cmath>

class MVector {
public:
    MVector() = default;
    MVector(double x, double y, double z) : x(x), y(y), z(z) {}
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    MVector normal() const {
        const double l = length();
        return l > 0 ? MVector(x / l, y / l, z / l) : *this;
    }
    // The vector (a row vector, as Maya's) turned about x, then y, then z.
    MVector rotateBy(const MEulerRotation &r) const {
        const double y1 = y * std::cos(r.x) - z * std::sin(r.x), z1 = y * std::sin(r.x) + z * std::cos(r.x);
        const double x2 = x * std::cos(r.y) + z1 * std::sin(r.y), z2 = -x * std::sin(r.y) + z1 * std::cos(r.y);
        return MVector(x2 * std::cos(r.z) - y1 * std::sin(r.z), x2 * std::sin(r.z) + y1 * std::cos(r.z), z2);
    }
    double x = 0, y = 0, z = 0;
};
