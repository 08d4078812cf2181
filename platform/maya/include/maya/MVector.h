/*
 * Holds a three-component double vector with its length and unit form.
 */
#pragma once
#include <cmath>

class MVector {
public:
    MVector() = default;
    MVector(double x, double y, double z) : x(x), y(y), z(z) {}
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    MVector normal() const {
        const double l = length();
        /* A zero vector comes back unchanged, which avoids dividing by zero. */
        return l > 0 ? MVector(x / l, y / l, z / l) : *this;
    }
    double x = 0, y = 0, z = 0;
};
