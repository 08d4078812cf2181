/*
 * Three floats, zero by default, with a normal() that leaves the original untouched.
 */
#pragma once
// SDK header: maya/MFloatVector.h
#include <cmath>

class MFloatVector {
public:
    MFloatVector() = default;
    MFloatVector(float x, float y, float z) : x(x), y(y), z(z) {}
    MFloatVector normal() const {
        const float l = std::sqrt(x * x + y * y + z * z);
        // A zero vector comes back unchanged instead of being divided by zero; (3, 0, 4) has
        // length 5 and gives (0.6, 0, 0.8).
        return l > 0 ? MFloatVector(x / l, y / l, z / l) : *this;
    }
    float x = 0, y = 0, z = 0;
};
